#!/usr/bin/env bash
# Measures the CPU time the booted headless simulator uses while idle.
# Usage: bench/idle_cpu.sh [program] [seconds] [program options...]
# (for example "--plant off" or "--time-scale 100").
set -euo pipefail
prog="${1:-build/n480sim}"
secs="${2:-10}"
shift $(( $# < 2 ? $# : 2 ))
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$dir"' EXIT
"$prog" --headless --workdir "$dir" --com1 none --com2 none --tcp1-port 0 --tcp2-port 0 "$@" >/dev/null &
pid=$!
sleep 5 # boot
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(ticks)
sleep "$secs"
t1=$(ticks)
hz=$(getconf CLK_TCK)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$secs" \
    'BEGIN { printf "idle CPU over %d s: %.3f%% of one core\n", s, (b - a) / hz / s * 100 }'

#!/bin/sh
# Renews docs/front-panel.png: builds the panel demo and photographs the
# front-panel window with its sample screen on Qt's offscreen platform.
# Usage: tools/screenshot.sh [build-dir]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target n480_panel_demo
mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen "$build/n480_panel_demo" --screenshot "$root/docs/front-panel.png"
echo "wrote $root/docs/front-panel.png"

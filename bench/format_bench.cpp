// Formatter throughput for typical lines of the instrument:
// the remote reply prefix, a measurement float, a mixed display/remote line,
// a text-table directive and the date styles.
#include "framework/DateTime.h"
#include "framework/Format.h"
#include "framework/TextLookup.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

bool BenchLookup(void*, uint16_t id, uint32_t, framework::EString& out) {
    switch (id) {
    case 25666:
        out = "ON";
        return true;
    case 46422:
        out = "JUN";
        return true;
    case 12836:
        out = "%4.0f MV, %4.1f MIN, %3T";
        return true;
    default:
        return false;
    }
}

struct InstallOnce {
    InstallOnce() { framework::InstallTextLookup(&BenchLookup, nullptr); }
};
const InstallOnce installed;

// "%c  %S  %04d  ": family letter, time, instrument id.
void BM_ReplyPrefix(benchmark::State& state) {
    const framework::EString time("14:05");
    framework::EString out;
    for (auto _ : state) {
        framework::Format(out, "%c  %S  %04d  ", 'T', time, 480);
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_ReplyPrefix);

// For scale: the host C library on the same line (no EString, no %S).
void BM_ReplyPrefix_snprintf(benchmark::State& state) {
    char out[64];
    for (auto _ : state) {
        std::snprintf(out, sizeof out, "%c  %s  %04d  ", 'T', "14:05", 480);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReplyPrefix_snprintf);

void BM_Float8_3(benchmark::State& state) {
    framework::EString out;
    float v = 123.4567f;
    for (auto _ : state) {
        framework::Format(out, "%8.3f", v);
        benchmark::DoNotOptimize(out.c_str());
        v += 0.001f;
    }
}
BENCHMARK(BM_Float8_3);

void BM_Float8_3_snprintf(benchmark::State& state) {
    char out[64];
    float v = 123.4567f;
    for (auto _ : state) {
        std::snprintf(out, sizeof out, "%8.3f", static_cast<double>(v));
        benchmark::DoNotOptimize(out);
        v += 0.001f;
    }
}
BENCHMARK(BM_Float8_3_snprintf);

// A concentration-display / remote line mixing names, floats and integers.
void BM_MixedLine(benchmark::State& state) {
    const framework::EString name("O3_GEN_LAMP");
    const framework::EString unit("PPB");
    framework::EString out;
    for (auto _ : state) {
        framework::Format(out, "%-12S=%8.1f %S [%3d%%] %#06x %b", name, 250.04f, unit, 87, 0x1F,
                          true);
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_MixedLine);

// A front-panel edit line from the text table (FormatText + %T).
void BM_TextTableLine(benchmark::State& state) {
    framework::EString out;
    for (auto _ : state) {
        framework::FormatText(out, 12836, 0, 1500.0f, 2.5f, 25666, 0);
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_TextTableLine);

void BM_DateTextFull(benchmark::State& state) {
    framework::DateTime t;
    t.SetDateTime(2012, 6, 28, 14, 5, 9);
    for (auto _ : state) {
        framework::EString s = t.DateText(5);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_DateTextFull);

void BM_FloatToTextBuffer(benchmark::State& state) {
    char buffer[64];
    float v = -0.0004f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(framework::FloatToText(buffer, sizeof buffer, v, 8, 3));
        v += 0.37f;
    }
}
BENCHMARK(BM_FloatToTextBuffer);

} // namespace

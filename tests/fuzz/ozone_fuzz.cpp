// libFuzzer target: the stored records of the ozone module. The input is
// read as a drive table image ("N480 O3Csh-4") and as step-suppression
// settings ("N480 STEP-4"), each at its own size from the start; whatever
// is accepted must store to the same bytes, and the table then answers
// lookups and stores at every entry without a crash or a non-finite drive
// from finite requests.
#include "ozone/DriveTable.h"
#include "ozone/StepSuppression.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void FuzzTable(const uint8_t* data, size_t size) {
    ozone::DriveTable table;
    const size_t n =
        size < ozone::DriveTable::kRecordBytes ? size : ozone::DriveTable::kRecordBytes;
    if (!table.FromBytes(data, n)) return;
    uint8_t back[ozone::DriveTable::kRecordBytes];
    table.ToBytes(back);
    Check(std::memcmp(back, data, sizeof back) == 0);
    for (int i = 0; i < ozone::DriveTable::kEntries; ++i) {
        const ozone::DriveEntry& e = table.At(i);
        for (float flow : {0.5f, 2.0f, 10.0f}) {
            const float ppb = e.key / (0.2f * flow);
            bool moved = false;
            ozone::DriveLookup r = table.Lookup(ppb, flow, 2.0f, &moved);
            if (std::isfinite(ppb)) Check(!std::isnan(r.driveMv));
            Check(r.index >= -1 && r.index < ozone::DriveTable::kEntries);
            if (moved) Check(r.index == ozone::DriveTable::kLearnedFirst);
            r.driveMv = 1000.0f;
            const int at = table.Store(r);
            Check(at >= 0 && at < ozone::DriveTable::kEntries);
            Check(table.At(at).driveMv == 1000.0f);
        }
    }
}

void FuzzStepConfig(const uint8_t* data, size_t size) {
    ozone::StepConfig config;
    const size_t n =
        size < ozone::StepConfig::kRecordBytes ? size : ozone::StepConfig::kRecordBytes;
    if (!config.FromBytes(data, n)) return;
    Check(config.warningSamples >= 1 && config.warningSamples <= 2000);
    uint8_t back[ozone::StepConfig::kRecordBytes];
    config.ToBytes(back);
    ozone::StepConfig again;
    Check(again.FromBytes(back, sizeof back));
    Check(again.enabled == config.enabled && again.warningSamples == config.warningSamples);
    ozone::StepSuppression steps([](float r, float m) { return m / r; }, {});
    steps.SetConfig(config);
    for (size_t i = 0; i < size && i < 64; ++i)
        steps.AddSample(static_cast<float>(data[i]) * 20.0f, i % 2 == 0, 100000);
    Check(steps.StepPercent() >= 0.0f && steps.StepPercent() <= 100.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTable(data, size);
    FuzzStepConfig(data, size);
    return 0;
}

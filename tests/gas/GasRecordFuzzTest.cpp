// The gas and source records, damaged byte by byte, cut short and
// randomised: each loads what it can and never crashes (the fuzz targets'
// bodies over a fixed set of inputs).
#include "GasFuzzEntry.h"

#include "framework/ObjectFramework.h"
#include "gas/Gases.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Body = void (*)(const uint8_t*, size_t);

void Damage(const std::vector<uint8_t>& record, Body body) {
    body(record.data(), record.size());
    std::mt19937 rng(1234);
    for (size_t cut = 0; cut < record.size(); cut += 3)
        body(record.data(), cut);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = record;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
        body(bytes.data(), bytes.size());
    }
}

class GasRecordFuzz : public ::testing::Test {
protected:
    void TearDown() override {
        gastest::ShutdownFuzzWorld();
        framework::ShutdownObjectFramework();
    }
};

TEST_F(GasRecordFuzz, DamagedGasRecordsNeverCrash) {
    Damage(gastest::SampleGasRecord(), &gastest::FuzzGasRecord);
}

TEST_F(GasRecordFuzz, DamagedSourceRecordsNeverCrash) {
    Damage(gastest::SampleSourceRecord(), &gastest::FuzzSourceRecord);
}

} // namespace

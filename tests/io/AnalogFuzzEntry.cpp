/*
 * Simulates an analog board whose D/A output 0 feeds an input again, wires real channel objects
 * and a configuration to it, and runs fuzz bytes through that bench. A write to the output turns
 * the code into millivolts and then into counts, which the next read of the read-back input
 * returns; a mutex guards both maps. One fuzz body loads the bytes as configuration records and
 * demands a stable store and reload, the other writes them into a factory marker on a volume in
 * memory. A broken expectation aborts the process.
 */
#include "AnalogFuzzEntry.h"

#include "MemoryStore.h"

#include "framework/DateTime.h"
#include "framework/MemoryArchive.h"
#include "framework/NamedObjectList.h"
#include "io/channels/IOChannel.h"
#include "storage/ConfigDesc.h"
#include "storage/EPC_DOSFileStorageDevice.h"
#include "storage/FactoryConfig.h"
#include "storage/File.h"
#include "storage/FileSystem.h"
#include "storage/StorageStatus.h"
#include "storage/VolumeFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace iotest {
namespace {

constexpr int kGround = 15;
constexpr int kRef = 9;
constexpr int kReadBack = 24;
constexpr float kCountsPerMv = 16.0f;
constexpr float kDivider = 1.01f;

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

LoopbackDevice::LoopbackDevice() : io::IODevice("LOOP", 0) {
    // 4096 mV at 16 counts per millivolt is 65536 counts. The ground input gets no entry and so
    // reads 0.
    SetMillivolts(kRef, 4096.0f);
}

int32_t LoopbackDevice::ReadAnalogInput(int channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(channel);
    return it == counts_.end() ? 0 : it->second;
}

void LoopbackDevice::WriteAnalogOutput(int channel, uint16_t value) {
    // The 12-bit code spans 5 % below zero to 5 % above full scale: with 5000 mV, code 0 gives
    // -250 mV, code 4095 gives 5250 mV, and one step is about 1.34 mV.
    const float nominal = -0.05f * fullScaleMv + value * (1.1f * fullScaleMv) / 4095.0f;
    const float mv = nominal * dacGain + dacOffsetMv;
    std::lock_guard<std::mutex> lock(mutex_);
    outputs_[channel] = mv;
    highestMillivolts = std::max(highestMillivolts, mv);
    if (channel == 0) {
        // The read-back sees the output through the divider and saturates at -100 mV and 5100 mV:
        // an output of 5000 mV becomes 4950.5 mV, or 79208 counts.
        const float counts = std::clamp(mv / kDivider * kCountsPerMv, -1600.0f, 81600.0f);
        counts_[kReadBack] = static_cast<int32_t>(std::lround(counts));
    }
}

void LoopbackDevice::SetCounts(int channel, int32_t counts) {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_[channel] = counts;
}

void LoopbackDevice::SetMillivolts(int channel, float mv) {
    // Takes no lock itself: SetCounts locks the same mutex, which is not recursive.
    SetCounts(channel, static_cast<int32_t>(std::lround(mv * kCountsPerMv)));
}

float LoopbackDevice::OutputMillivolts(int channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = outputs_.find(channel);
    return it == outputs_.end() ? NAN : it->second;
}

// Build() runs while config, the last member, is being initialised, so the device, the semaphores
// and the channel pointers it fills already exist. Moving config up in the struct would break
// this. The same order destroys config before the channels it was given.
AnalogBench::AnalogBench() : config(Build()) {
    config.ApplyADRange();
}

AnalogBench::~AnalogBench() = default;

io::analog::AnalogChannels AnalogBench::Build() {
    groundChannel = std::make_unique<io::AnalogInputChannel>("REF_GND", 0x3CA6, &device, kGround,
                                                             0x0800, semaphores.AnalogInputs());
    refChannel = std::make_unique<io::AnalogInputChannel>("REF_4096_MV", 0xA424, &device, kRef,
                                                          0x0800, semaphores.AnalogInputs());
    readBackChannel = std::make_unique<io::AnalogInputChannel>(
        "DAC_CHAN_1", 0xD741, &device, kReadBack, 0x2800, semaphores.AnalogInputs());
    // Gain 1.01 undoes the divider, so the read-back reports the output's own millivolts.
    readBackChannel->SetGain(kDivider);
    outputChannel = std::make_unique<io::AnalogOutputChannel>(
        "MFC_DRIVE_1", 0xFD44, &device, 0, 0x1F, semaphores.AnalogOutputs(), readBackChannel.get());
    ground = groundChannel.get();
    ref = refChannel.get();
    readBack = readBackChannel.get();
    output = outputChannel.get();
    io::analog::AnalogChannels c;
    c.inputs = {ground, ref, readBack};
    c.outputs = {output};
    c.refGround = ground;
    c.ref4096 = ref;
    c.calibrationLock = &acal;
    c.channelChecksum = 0x1234;
    return c;
}

void FuzzAnalogRecords(const uint8_t* data, size_t size) {
    AnalogBench bench;
    const std::vector<uint8_t> bytes(data, data + size);
    // Both records are read from the same bytes through separate archives, so each load starts at
    // the first byte. The results are ignored because arbitrary bytes may be refused; the checks
    // below must hold either way.
    framework::MemoryArchive adc(bytes), dac(bytes);
    bench.config.LoadADC(adc);
    bench.config.LoadDAC(dac);
    bench.config.ApplyADRange();
    const io::analog::ADSettings a = bench.config.AdSettings();
    const io::analog::DASettings d = bench.config.DaSettings();
    // A NaN limit fails both comparisons and so aborts too.
    for (float limit : {a.offsetLimit, a.slopeLimit, d.offsetLimit, d.slopeLimit})
        Check(limit >= io::analog::kMinLimit && limit <= io::analog::kMaxLimit);
    Check(a.range == io::analog::kRange5V || a.range == io::analog::kRange10V ||
          a.range == io::analog::kRangeBipolar5V);
    for (io::AnalogInputChannel* in : {bench.ground, bench.ref, bench.readBack}) {
        float g = 0, o = 0;
        in->GetCalibration(g, o);
        Check(std::isfinite(g) && std::isfinite(o) && std::isfinite(in->Gain()));
        // The scale a read applies (no conversion here: a read settles for 33 ms).
        Check(std::isfinite(in->UnitsLow()) && std::isfinite(in->UnitsHigh()));
    }
    Check(!std::isnan(io::AnalogOutputChannel::FullScaleOfRange(bench.output->RangeCode())));
    // Each round stores the loaded bench afresh and loads it into a new one; the second shows that
    // storing did not disturb the first bench.
    for (int round = 0; round < 2; ++round) {
        framework::MemoryArchive outA, outD;
        bench.config.StoreADC(outA);
        bench.config.StoreDAC(outD);
        AnalogBench again;
        framework::MemoryArchive inA(outA.Bytes()), inD(outD.Bytes());
        Check(again.config.LoadADC(inA) && again.config.LoadDAC(inD));
        framework::MemoryArchive backA, backD;
        again.config.StoreADC(backA);
        again.config.StoreDAC(backD);
        Check(backA.Bytes() == outA.Bytes() && backD.Bytes() == outD.Bytes());
    }
}

namespace {

constexpr size_t kMaxMarkerBytes = 8000; // half of one copy of the volume

// The lines of the configuration list that name the factory save.
int FactoryLines(storage::FileSystem& fs) {
    storage::ConfigDescHooks& hooks = storage::ConfigDescHookTable();
    // The hook table is shared, and the new hook holds a reference to the caller's file system, so
    // the old table is put back before returning.
    const storage::ConfigDescHooks saved = hooks;
    hooks.factoryDate = [&fs](framework::DateTime& date) {
        return storage::FactorySaveDate(fs, date);
    };
    framework::NamedObjectList list;
    storage::BuildConfigDescList(list);
    int n = 0;
    for (const framework::NamedObject* line : list.Members<framework::NamedObject>()) {
        line->Describe(0);
        n += line->Id() == storage::kTextFactorySaved ? 1 : 0;
    }
    hooks = saved;
    return n;
}

} // namespace

void FuzzFactoryMarker(const uint8_t* data, size_t size) {
    framework::AMXSemaphore board("pcsm", framework::AMXSemaphore::kResource);
    storagetest::MemoryStore store;
    storage::EPC_DOSFileStorageDevice config("CONFIG", 4886, 40, "config.bin", 0x8000, board, 0,
                                             storage::volume::kTwoCopies, 0, 128, &store);
    Check(config.Mount() == storage::kOk);
    storage::FileSystem fs;
    fs.AddDevice(&config);
    Check(FactoryLines(fs) == 0);
    {
        storage::File marker(fs, storage::kFactoryMarkerPath);
        Check(marker.Open(storage::File::kWrite | storage::File::kCreate,
                          storage::volume::kChecksummed) == storage::kOk);
        // The count written is not checked: the marker counts by its presence, so even zero bytes
        // must give one line.
        static_cast<void>(marker.Write(data, static_cast<int>(std::min(size, kMaxMarkerBytes))));
        Check(marker.Close() == storage::kOk);
    }
    Check(FactoryLines(fs) == 1);
    Check(storage::SaveFactoryConfiguration(fs) == storage::kOk);
    Check(FactoryLines(fs) == 1);
    storage::File empty(fs, storage::kFactoryMarkerPath);
    Check(empty.Open(storage::File::kRead) == storage::kOk && empty.Size() == 0);
    empty.Close();
    fs.RemoveDevice(&config);
}

std::vector<uint8_t> SampleAnalogRecords() {
    AnalogBench bench;
    // Calibrates the bench first, so the stored record carries what that run left in the
    // configuration.
    bench.config.CalibrateAD(false);
    framework::MemoryArchive out;
    bench.config.StoreADC(out);
    return out.Bytes();
}

} // namespace iotest

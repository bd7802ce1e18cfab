// A writer killed at random moments: every restart mounts the volume and
// every record reads back as a complete value that was written.
#include "StorageTestSupport.h"

#include "storage/ConfigRecord.h"
#include "storage/File.h"
#include "storage/FileSystem.h"
#include "storage/SerialArchive.h"
#include "storage/StorageStatus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace storagetest;
using storage::kOk;

namespace {

constexpr int kRecords = 6;
constexpr int kRounds = 300;
// The loop ends at 300 rounds or after 12 seconds, whichever comes first, and the last check still
// demands 100 rounds, so a slow machine fails instead of passing on a handful of kills.
constexpr auto kBudget = std::chrono::seconds(12);

framework::EString RecordPath(int r) {
    return framework::EString("CONFIG/N480 R") + framework::EString(std::to_string(r)) +
           framework::EString("-1");
}

// A record's content is derived from its value alone, so a reader can tell
// a complete record from a mixture.
size_t PayloadSize(uint32_t value) {
    // The product wraps at 32 bits, and the result lies between 20 and 919. The first value of
    // generation 1 is 65536: its product wraps to 2041643008, the remainder is 208 and the size
    // 228.
    return 20 + (value * 2654435761u) % 900;
}
uint8_t PayloadByte(uint32_t value, size_t i) {
    return static_cast<uint8_t>(value * 31 + i * 7);
}

// Both paths store the same body: the value, the payload length, then the payload. Failures are
// dropped here because only what a later Verify reads back counts.
void WriteRecord(storage::FileSystem& fs, int r, uint32_t value, bool replace) {
    auto body = [value](storage::SerialArchive& ar) {
        ar.WriteU32(value);
        const size_t n = PayloadSize(value);
        ar.WriteU32(static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i)
            ar.WriteU8(PayloadByte(value, i));
    };
    if (!replace) {
        static_cast<void>(storage::ConfigRecord(fs, RecordPath(r)).Save(body)); // may be cut short
        return;
    }
    storage::SerialArchive ar(fs, RecordPath(r));
    if (ar.Open(storage::File::kWrite | storage::File::kCreate, storage::volume::kChecksummed) !=
        kOk)
        return;
    ar.SetMode(framework::Archive::kStoring);
    body(ar);
    ar.Close();
}

[[noreturn]] void WriterProcess(uint32_t generation) {
    // Has the kernel kill this process when its parent dies, so an aborted test leaves no writer
    // behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    framework::AMXSemaphore board("pcsm", framework::AMXSemaphore::kResource);
    auto device = MakeDevice(kConfigVolume, "config.bin", board);
    if (device->Mount() != kOk) _exit(3);
    storage::FileSystem fs;
    fs.AddDevice(device.get());
    // Flushes race with the writes, as the flush timer's would.
    std::thread flusher([&] {
        // Runs without an end; the thread is never joined because the process leaves by SIGKILL or
        // _exit, which skip the destructor of a still running std::thread.
        for (;;) {
            device->FlushDevice();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::mt19937 rng(generation);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (uint32_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const int r = static_cast<int>(rng() % kRecords);
        // The high half names the generation and the low half the write, so generation 3 with i =
        // 5 gives 0x00030005. Masking i keeps a long run from spilling into the generation that
        // Verify checks.
        WriteRecord(fs, r, (generation << 16) | (i & 0xFFFF), rng() % 3 == 0);
    }
    _exit(0);
}

// Checks every record; returns a failure text or "".
std::string Verify(storage::FileSystem& fs, uint32_t generation) {
    for (int r = 0; r < kRecords; ++r) {
        storage::SerialArchive ar(fs, RecordPath(r));
        const int st = ar.Open(storage::File::kRead);
        // The kill may come before the writer has ever reached this record, so a missing one is no
        // failure.
        if (st == storage::kFileNotFound) continue;
        if (st != kOk) return "open status " + std::to_string(st);
        if (ar.ChecksumMismatch()) return "checksum mismatch in record " + std::to_string(r);
        const uint32_t value = ar.ReadU32();
        const uint32_t n = ar.ReadU32();
        if (value >> 16 > generation) return "value from the future";
        // Checked before the loop, so a garbage length cannot drive the reads: n is at most 919
        // from here on.
        if (n != PayloadSize(value)) return "wrong payload size";
        for (size_t i = 0; i < n; ++i)
            if (ar.ReadU8() != PayloadByte(value, i))
                return "garbage in record " + std::to_string(r);
        // An update in place keeps a longer old size; the value read is whole.
        if (ar.HasError()) return "record shorter than its content";
    }
    return "";
}

} // namespace

TEST(CrashTest, KilledWriterNeverLeavesAPartialVolumeOrRecord) {
    TempDir dir;
    std::mt19937 rng(12345);
    const auto deadline = std::chrono::steady_clock::now() + kBudget;
    bool volumeSeen = false;
    int rounds = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriterProcess(static_cast<uint32_t>(rounds + 1));
        usleep(static_cast<useconds_t>(rng() % 25000));
        kill(child, SIGKILL);
        int status = 0;
        // The killed process must be gone before the parent mounts the same file.
        waitpid(child, &status, 0);
        // Catches a writer that failed to mount (exit 3) or used up its five seconds (exit 0):
        // such a round was not a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself in round " << rounds;

        framework::AMXSemaphore board("pcsm", framework::AMXSemaphore::kResource);
        auto device = MakeDevice(kConfigVolume, "config.bin", board);
        ASSERT_EQ(device->Mount(), kOk) << "round " << rounds;
        // Once the volume was on disk, no restart may find it damaged.
        if (volumeSeen) {
            ASSERT_FALSE(device->InitialisedAtStart()) << "round " << rounds;
        }
        volumeSeen = true;
        EXPECT_TRUE(device->KeptAsidePath().empty());
        storage::FileSystem fs;
        fs.AddDevice(device.get());
        const std::string failure = Verify(fs, static_cast<uint32_t>(rounds + 1));
        ASSERT_EQ(failure, "") << "round " << rounds;
        fs.RemoveDevice(device.get());
    }
    EXPECT_GE(rounds, 100);
    RecordProperty("rounds", rounds);
}

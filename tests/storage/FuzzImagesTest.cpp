// The fuzz entry over random and mutated images, so that the normal suite
// exercises it: whatever the image, no crash and no hang.
#include "StorageFuzzEntry.h"
#include "StorageTestSupport.h"

#include "framework/AMXSemaphore.h"
#include "storage/File.h"
#include "storage/FileSystem.h"
#include "storage/StorageStatus.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>

using namespace storagetest;

namespace {

// A two-copy volume with a few files of several blocks and a factory copy.
Bytes SeedVolume() {
    MemoryStore store;
    framework::AMXSemaphore board("pcsm", framework::AMXSemaphore::kResource);
    {
        // The inner block ends the device's life before the store is read: destroying the device
        // flushes it, so the returned bytes hold all six files and the factory copy.
        auto device = MakeDevice(kConfigVolume, "image", board, &store);
        EXPECT_EQ(device->Mount(), storage::kOk);
        storage::FileSystem fs;
        fs.AddDevice(device.get());
        for (int i = 0; i < 6; ++i) {
            storage::File f(fs, framework::EString("CONFIG/file ") +
                                    framework::EString(std::to_string(i)));
            f.Open(storage::File::kWrite | storage::File::kCreate,
                   i % 2 ? storage::volume::kChecksummed : 0);
            const Bytes bytes = NamedListImage({{1, "A"}, {2, std::string(40 * i, 'x')}});
            static_cast<void>(f.Write(bytes.data(), static_cast<int>(bytes.size())));
            f.Close();
        }
        device->SaveFactoryCopy();
        fs.RemoveDevice(device.get());
    }
    return store.files["image"];
}

// Puts the control byte in front of the image, the layout FuzzMountAndRead takes apart again, and
// passes on the status it returns.
int MountImage(uint8_t control, const Bytes& image) {
    Bytes input(image.size() + 1);
    input[0] = control;
    std::copy(image.begin(), image.end(), input.begin() + 1);
    return FuzzMountAndRead(input.data(), input.size());
}

} // namespace

TEST(FuzzImages, SeedVolumeMountsInEveryMode) {
    const Bytes seed = SeedVolume();
    // In turn: no bits, device header rewritten, system checksums as well, writing without
    // repairs, and all three together. Repairing a sound image must leave it mountable.
    for (uint8_t control : {0x00, 0x02, 0x06, 0x08, 0x0E})
        EXPECT_EQ(MountImage(control, seed), storage::kOk);
    // Bit 0 selects the search for device ID 4886, so the image is built with that ID.
    EXPECT_EQ(MountImage(0x01, BuildReadOnlyImage({{"S", Bytes(300, 1)}}, 4886)), storage::kOk);
}

TEST(FuzzImages, MutatedAndRandomImagesNeverCrashOrHang) {
    const Bytes seed = SeedVolume();
    const Bytes resource =
        BuildReadOnlyImage({{"S1", NamedListImage({{5, "B"}})}, {"S2", Bytes(500, 2)}}, 4886);
    // The fixed seed gives the same 400 rounds on each run, so a failing round can be repeated.
    std::mt19937 rng(2024);
    int mounted = 0;
    for (int round = 0; round < 400; ++round) {
        const bool searching = round % 4 == 3;
        Bytes image = searching ? resource : seed;
        // Every tenth round swaps the image for up to 39999 zero bytes. The length can be 0, so
        // the loop below checks for an empty image before it takes a remainder by the size.
        if (round % 10 == 9) image.assign(rng() % 40000, 0);
        // Mutations weighted towards the system area, where the structure is.
        const int flips = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < flips && !image.empty(); ++k) {
            // Two draws in three stay within the first 1664 bytes; the minimum keeps the index
            // inside a shorter image.
            const size_t limit =
                rng() % 3 ? std::min<size_t>(image.size(), 13 * 128) : image.size();
            image[rng() % limit] = static_cast<uint8_t>(rng());
        }
        // The draw fills bits 1 to 3: a 5 in a searching round gives 1 | 10 = 0x0B.
        const uint8_t control = static_cast<uint8_t>((searching ? 1 : 0) | (rng() % 8) << 1);
        if (MountImage(control, image) == storage::kOk) ++mounted;
    }
    EXPECT_GT(mounted, 100); // most rounds reach the directory and files
}

// DriveTable: the ozone generator's learned calibration table, turning an
// ozone concentration at a total flow into a lamp drive and the reference
// detector reading that belongs to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ozone {

struct DriveEntry {
    float key = 0.0f;         // 0.2 x ozone (PPB) x total flow (LPM)
    float referenceMv = 0.0f; // reference detector reading, 0 without detector
    float driveMv = 0.0f;     // lamp drive
};

// A lookup's answer; index -1 when interpolated or clamped.
struct DriveLookup {
    float key = 0.0f;
    float referenceMv = 0.0f;
    float driveMv = 0.0f;
    int index = -1;
};

class DriveTable {
public:
    static constexpr int kEntries = 29;
    static constexpr int kCalibrationEntries = 21; // 0 (the origin) to 20
    static constexpr int kLearnedFirst = 21;       // most recently used first
    static constexpr size_t kRecordBytes = kEntries * 12;

    DriveTable() { SetDefaults(); }

    // The production key of a concentration at a flow.
    static float KeyOf(float ozonePpb, float flowLpm) { return 0.2f * ozonePpb * flowLpm; }

    // Origin, one point (1650, 3931, 5000) and zeros.
    void SetDefaults();
    // Only the origin: the start of a calibration run.
    void Clear();
    // Appends a calibration result after the origin and the points so far;
    // false when entries 1 to 20 are full or a value is not finite.
    bool Append(const DriveEntry& entry);

    // A hit within 0.2 x CACHE_RESOL x flow reuses its entry (a learned
    // entry moves to the front of the learned list and `moved` is set);
    // otherwise the neighbours are interpolated in key, and above the
    // highest key that entry is taken unchanged.
    DriveLookup Lookup(float ozonePpb, float flowLpm, float cacheResolPpb, bool* moved = nullptr);
    // Overwrites the entry of the result's index, or (index -1) pushes it to
    // the front of the learned list, dropping the oldest. Returns the index
    // the point now has.
    int Store(const DriveLookup& point);

    const DriveEntry& At(int index) const { return entries_[static_cast<size_t>(index)]; }

    // The stored record: 29 x (key, reference, drive), little-endian float32.
    void ToBytes(uint8_t* out) const;
    // False (table unchanged) unless exactly the record's size with finite
    // values: keys 0 to 1e7, drives 0 to 5000 mV.
    bool FromBytes(const uint8_t* data, size_t size);

private:
    void MoveToFront(int index);

    std::array<DriveEntry, kEntries> entries_{};
    int calibrationCount_ = 0; // points appended since Clear
};

} // namespace ozone

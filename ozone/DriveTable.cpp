/*
 * Keeps a fixed array of drive points and answers which lamp drive belongs to an ozone and flow.
 * The origin and calibration points come first, followed by a learned list ordered by latest use.
 * Lookup reuses a close entry or interpolates, and its result, index included, goes back through
 * Store once a better drive is known. The byte functions turn the whole array into a record and
 * back. Nothing locks here, so callers sharing a table must do so.
 */
#include "ozone/DriveTable.h"

#include <cmath>
#include <cstring>

namespace ozone {

namespace {

// Shifting the bits out fixes the byte order whatever the processor's: 1.0 (0x3F800000) is stored
// as 00 00 80 3F.
void PutFloat(uint8_t* out, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float GetFloat(const uint8_t* in) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool Finite(const DriveEntry& e) {
    return std::isfinite(e.key) && std::isfinite(e.referenceMv) && std::isfinite(e.driveMv);
}

// What a stored entry can hold: a key of a concentration at a flow, a
// detector reading and a drive of the 0 .. 5000 mV output.
constexpr float kLargestKey = 1e7f;
constexpr float kLargestReferenceMv = 1e7f;
constexpr float kLargestDriveMv = 5000.0f;

// The reference may be negative, unlike key and drive.
bool Plausible(const DriveEntry& e) {
    return Finite(e) && e.key >= 0.0f && e.key <= kLargestKey &&
           std::fabs(e.referenceMv) <= kLargestReferenceMv && e.driveMv >= 0.0f &&
           e.driveMv <= kLargestDriveMv;
}

} // namespace

void DriveTable::SetDefaults() {
    entries_.fill(DriveEntry{});
    entries_[1] = DriveEntry{1650.0f, 3931.0f, 5000.0f};
    calibrationCount_ = 0;
}

void DriveTable::Clear() {
    entries_.fill(DriveEntry{});
    calibrationCount_ = 0;
}

bool DriveTable::Append(const DriveEntry& entry) {
    // The count stops at 20, so the last append fills entry 20 and the learned list from 21 on is
    // never touched.
    if (!Finite(entry) || calibrationCount_ >= kCalibrationEntries - 1) return false;
    entries_[static_cast<size_t>(++calibrationCount_)] = entry;
    return true;
}

void DriveTable::MoveToFront(int index) {
    // Copied first, because the shift overwrites the slot it came from.
    const DriveEntry hit = entries_[static_cast<size_t>(index)];
    for (int i = index; i > kLearnedFirst; --i)
        entries_[static_cast<size_t>(i)] = entries_[static_cast<size_t>(i - 1)];
    entries_[kLearnedFirst] = hit;
}

DriveLookup DriveTable::Lookup(float ozonePpb, float flowLpm, float cacheResolPpb, bool* moved) {
    if (moved) *moved = false;
    const float key = KeyOf(ozonePpb, flowLpm);
    DriveLookup r;
    r.key = key;
    if (!std::isfinite(key)) return r; // nothing to match: drive 0
    // Scaled like the key itself, so it equals cacheResolPpb in concentration at any flow: 2 PPB
    // at 2 LPM gives 0.8.
    const float tolerance = 0.2f * cacheResolPpb * flowLpm;
    for (int i = 0; i < kEntries; ++i) {
        const DriveEntry& e = entries_[static_cast<size_t>(i)];
        // The first entry within tolerance wins, not the nearest, so calibration points go before
        // learned ones.
        if (std::fabs(e.key - key) > tolerance) continue;
        int at = i;
        if (i > kLearnedFirst) {
            MoveToFront(i);
            at = kLearnedFirst;
            if (moved) *moved = true;
        }
        const DriveEntry& hit = entries_[static_cast<size_t>(at)];
        return DriveLookup{hit.key, hit.referenceMv, hit.driveMv, at};
    }
    const DriveEntry* lower = nullptr;
    const DriveEntry* upper = nullptr;
    for (const DriveEntry& e : entries_) {
        if (e.key < key && (!lower || e.key > lower->key)) lower = &e;
        if (e.key > key && (!upper || e.key < upper->key)) upper = &e;
    }
    if (lower && upper) {
        // With the default table a key of 825 lies halfway between 0 and 1650, so t = 0.5 gives a
        // drive of 2500 and a reference of 1965.5.
        float t = (key - lower->key) / (upper->key - lower->key);
        if (!std::isfinite(t)) t = 0.0f;
        r.referenceMv = lower->referenceMv + t * (upper->referenceMv - lower->referenceMv);
        r.driveMv = lower->driveMv + t * (upper->driveMv - lower->driveMv);
    } else if (const DriveEntry* only = lower ? lower : upper) {
        r.referenceMv = only->referenceMv;
        r.driveMv = only->driveMv;
        // Above the highest key the answer carries that entry's own key, so storing it later does
        // not file its drive under a key it was not measured for.
        if (lower) r.key = lower->key;
    }
    return r;
}

int DriveTable::Store(const DriveLookup& point) {
    const DriveEntry e{point.key, point.referenceMv, point.driveMv};
    if (point.index >= 0 && point.index < kEntries) {
        entries_[static_cast<size_t>(point.index)] = e;
        return point.index;
    }
    // Runs from the end downwards so that each entry moves before it is overwritten; entry 28
    // drops out.
    for (int i = kEntries - 1; i > kLearnedFirst; --i)
        entries_[static_cast<size_t>(i)] = entries_[static_cast<size_t>(i - 1)];
    entries_[kLearnedFirst] = e;
    return kLearnedFirst;
}

void DriveTable::ToBytes(uint8_t* out) const {
    for (const DriveEntry& e : entries_) {
        PutFloat(out, e.key);
        PutFloat(out + 4, e.referenceMv);
        PutFloat(out + 8, e.driveMv);
        out += 12;
    }
}

bool DriveTable::FromBytes(const uint8_t* data, size_t size) {
    if (!data || size != kRecordBytes) return false;
    // Decoded into a local array so that a bad entry halfway leaves the table as it was.
    std::array<DriveEntry, kEntries> loaded{};
    for (DriveEntry& e : loaded) {
        e = DriveEntry{GetFloat(data), GetFloat(data + 4), GetFloat(data + 8)};
        if (!Plausible(e)) return false;
        data += 12;
    }
    entries_ = loaded;
    calibrationCount_ = 0;
    // The count becomes the last calibration slot with a nonzero key, so a later Append continues
    // after it.
    for (int i = 1; i < kCalibrationEntries; ++i)
        if (entries_[static_cast<size_t>(i)].key != 0.0f) calibrationCount_ = i;
    return true;
}

} // namespace ozone

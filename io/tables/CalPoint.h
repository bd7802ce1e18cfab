// CalPoint: one calibration point of the ozone generator (a drive held for
// a duration) and CalPointList, the up to 20 points of a calibration run,
// stored in "CONFIG/N480 O3Pts-4".
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"
#include "framework/RootObjectList.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>

namespace io {

class CalPoint : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 4793;
    static constexpr float kMinDriveMv = 1.0f;
    static constexpr float kMinMinutes = 0.1f;

    CalPoint();
    CalPoint(float driveMv, float minutes, bool enabled);

    // "%4.0f MV, %4.1f MIN, %3T": drive, duration and ON or OFF.
    framework::EString Describe(uint32_t flags) const override;
    // Class id (u16), drive and duration (float32), enabled (one byte).
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    // The front panel's "GEN CAL POINT PROPERTIES" (drive, duration,
    // enabled), through the editor that the front-panel side installs.
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    using Editor = std::function<bool(CalPoint& point)>;
    static void SetEditor(Editor editor);

    // Enabled, drive at least 1 mV and duration at least 0.1 minute.
    bool Usable() const;
    float DriveMv() const { return driveMv_; }
    float Minutes() const { return minutes_; }
    bool Enabled() const { return enabled_; }
    void SetDriveMv(float mv) { driveMv_ = mv; }
    void SetMinutes(float minutes) { minutes_ = minutes; }
    void SetEnabled(bool on) { enabled_ = on; }

private:
    float driveMv_ = 0.0f;
    float minutes_ = 0.0f;
    bool enabled_ = true;
};

class CalPointList : public framework::RootObjectList {
public:
    static constexpr uint16_t kClassId = 60125;
    static constexpr int kMaxPoints = 20;
    static constexpr int kVersion = 4;

    CalPointList();

    // Registers CalPoint with the class registry (stored points are
    // recreated from their class id).
    static void RegisterClasses();
    // "CONFIG/N480 O3Pts-4".
    static framework::EString RecordName();

    // A new point (0 mV, 0 minutes, enabled) while fewer than 20 exist.
    framework::RootObject* CreateItem(bool first) override;

    // The twelve start-up points: 5.0 minutes each, enabled, 500 to 5000 mV.
    void SetDefaults();
    // Reads the list image (creating form). A damaged image keeps the
    // points read whole before the damage, at most 20; an image of which no
    // point could be read leaves the list as it was. Returns whether the
    // list was replaced.
    bool LoadFrom(framework::Archive& archive);
    void StoreTo(framework::Archive& archive);
    // The record on `fs`; a missing or unreadable record gives the
    // defaults. True when the record was read without damage.
    bool Load(storage::FileSystem& fs);
    bool Store(storage::FileSystem& fs);

    // The sum of the durations of the usable points, in minutes.
    float TotalMinutes() const;
    CalPoint* At(int index) const;
};

} // namespace io

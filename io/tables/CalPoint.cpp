/*
 * Holds the points of a calibration run, each a drive, a duration and an enabled mark, and moves
 * them to and from a configuration record. The list writes its own class id and a count, then lets
 * each point write itself. Reading goes through a temporary list, so the current points are
 * replaced only once the outcome is known. Load falls back to the default points when nothing
 * could be taken from the record. Editing a point is passed to a function installed from outside,
 * which a mutex guards.
 */
#include "io/tables/CalPoint.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/ObjectFramework.h"
#include "ids/TextStrings.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

#include <mutex>

namespace io {

namespace {

constexpr float kDefaultDrivesMv[] = {500,  600,  700,  800,  900,  1000,
                                      1250, 1500, 2000, 3000, 4000, 5000};
constexpr float kDefaultMinutes = 5.0f;

} // namespace

CalPoint::CalPoint() {
    SetClassId(kClassId);
}

CalPoint::CalPoint(float driveMv, float minutes, bool enabled)
    : driveMv_(driveMv), minutes_(minutes), enabled_(enabled) {
    SetClassId(kClassId);
}

framework::EString CalPoint::Describe(uint32_t flags) const {
    framework::EString out;
    framework::FormatText(out, ids::text::kCalPointDescribe, flags, driveMv_, minutes_,
                          enabled_ ? ids::text::kOn : ids::text::kOff, flags);
    return out;
}

void CalPoint::Serialize(framework::Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteU16(kClassId);
        archive.WriteFloat(driveMv_);
        archive.WriteFloat(minutes_);
        archive.WriteU8(enabled_ ? 1 : 0);
        return;
    }
    archive.ReadU16(); // the class id that created this point
    const float drive = archive.ReadFloat();
    const float minutes = archive.ReadFloat();
    const uint8_t enabled = archive.ReadU8();
    // The values were read into locals first, so a read error leaves the point unchanged.
    if (archive.HasError()) return;
    driveMv_ = drive;
    minutes_ = minutes;
    enabled_ = enabled != 0;
}

namespace {
std::mutex gEditorMutex;
CalPoint::Editor gEditor;
} // namespace

void CalPoint::SetEditor(Editor editor) {
    std::lock_guard<std::mutex> lock(gEditorMutex);
    gEditor = std::move(editor);
}

bool CalPoint::Edit(framework::EditContext*, uint32_t) {
    Editor editor;
    {
        std::lock_guard<std::mutex> lock(gEditorMutex);
        // The editor is copied under the lock and called after its release, so an editor that runs
        // for long does not block SetEditor, and one that calls SetEditor does not deadlock.
        editor = gEditor;
    }
    return editor && editor(*this);
}

bool CalPoint::Usable() const {
    // A value that is not a number fails its comparison, so such a point is not usable.
    return enabled_ && driveMv_ >= kMinDriveMv && minutes_ >= kMinMinutes;
}

CalPointList::CalPointList() {
    SetClassId(kClassId);
}

void CalPointList::RegisterClasses() {
    framework::RegisterClass(CalPoint::kClassId, "CalPoint", &framework::MakeObject<CalPoint>);
}

framework::EString CalPointList::RecordName() {
    return storage::VersionedRecordName("CONFIG", "O3Pts", kVersion);
}

framework::RootObject* CalPointList::CreateItem(bool) {
    if (Count() >= kMaxPoints) return nullptr;
    // Enabled but not yet usable: 0 mV and 0 minutes are below both minimums until the values are
    // set.
    return new CalPoint(0.0f, 0.0f, true);
}

void CalPointList::SetDefaults() {
    ClearList();
    for (float drive : kDefaultDrivesMv)
        Append(new CalPoint(drive, kDefaultMinutes, true));
}

// Members are read one by one so that a point cut short, a foreign class
// or a count past the limit ends the load with what came before.
bool CalPointList::LoadFrom(framework::Archive& archive) {
    archive.ReadU16(); // the list's class id
    const int count = archive.ReadU16();
    if (archive.HasError()) return false;
    CalPointList read;
    for (int i = 0; i < count && i < kMaxPoints; ++i) {
        const uint16_t id = archive.ReadU16();
        // Serialize reads the class id itself, so the two bytes just read for this check are
        // stepped back over.
        if (archive.HasError() || id != CalPoint::kClassId || !archive.SeekRelative(-2)) break;
        auto* point = new CalPoint;
        point->Serialize(archive);
        if (archive.HasError()) {
            // The point has not been appended to a list yet, so it must be deleted here.
            delete point;
            break;
        }
        read.Append(point);
    }
    // With a count of 12 and damage in the fourth point, three points are taken and the result is
    // true. With damage in the first, the old list stays. A count of 0 is a proper empty list and
    // clears the old one.
    if (read.Count() == 0 && count != 0) return false;
    ClearList();
    // The same point objects move over, without copying; each leaves the temporary list before it
    // joins this one.
    while (auto* p = static_cast<framework::RootObject*>(read.PopFront()))
        Append(p);
    return true;
}

void CalPointList::StoreTo(framework::Archive& archive) {
    archive.WriteU16(kClassId);
    archive.WriteU16(static_cast<uint16_t>(Count()));
    for (framework::RootObject* p : Members())
        p->Serialize(archive);
}

bool CalPointList::Load(storage::FileSystem& fs) {
    storage::ConfigRecord record(fs, RecordName());
    // Stays false if the record never gets as far as calling the reader, so the defaults apply
    // then too.
    bool taken = false;
    const int status = record.Load([&](storage::SerialArchive& a) { taken = LoadFrom(a); },
                                   storage::ConfigRecord::kLoadCreating);
    if (!taken) SetDefaults();
    return status == 0 && taken;
}

bool CalPointList::Store(storage::FileSystem& fs) {
    storage::ConfigRecord record(fs, RecordName());
    return record.Save([&](storage::SerialArchive& a) { StoreTo(a); },
                       storage::ConfigRecord::kStoreCreating) == 0;
}

// The default list gives 12 * 5.0 = 60 minutes; points that are disabled or below a minimum add
// nothing.
float CalPointList::TotalMinutes() const {
    float total = 0.0f;
    for (CalPoint* p : Members<CalPoint>())
        if (p->Usable()) total += p->Minutes();
    return total;
}

CalPoint* CalPointList::At(int index) const {
    int i = 0;
    for (CalPoint* p : Members<CalPoint>())
        if (i++ == index) return p;
    return nullptr;
}

} // namespace io

/*
 * Builds the instrument's pressure sensors from a constant table and keeps their calibration
 * points in a configuration record. The sensors share one semaphore, so work on one sensor's
 * points holds off work on another's. Load and Store run the same Serialize on a record whose name
 * follows from the member IDs, which is why the constructor creates the sensors before either can
 * be called.
 */
#include "io/pressure/PressureSensorList.h"

#include "framework/FormatFlags.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

namespace io {

namespace pressure {
namespace {

constexpr uint16_t kRecordVersion = 1;
constexpr float kZeroMv = 250.0f;
constexpr float kSpanMv = 5000.0f;
// Over the 4750 mV between the two points this gives 1 PSIG per 45 mV, and kSpanInHgA gives 1
// IN-HG-A per 150 mV.
constexpr float kSpanPsig = 105.55556f;
constexpr float kSpanInHgA = 31.666666f;

// Text IDs of the sensor names and units.

struct SensorSpec {
    uint16_t id;
    uint16_t nameText;
    const char* input;
    uint16_t unitText;
    float spanPressure;
    float spanMin, spanMax;
};

// The sensors are appended in this order, which is also the order of their points in the record.
constexpr SensorSpec kSensors[] = {
    {kDiluent, ids::text::kDiluent, "DIL_PRESS", ids::text::kPsig, kSpanPsig, 10.0f, 40.0f},
    {kCalGas, ids::text::kCalGas, "CAL_PRESS", ids::text::kPsig, kSpanPsig, 10.0f, 40.0f},
    {kO3Perm, ids::text::kO3Perm, "O3_PERM_PRESS", ids::text::kPsig, kSpanPsig, 7.0f, 40.0f},
    {kSample, ids::text::kSample, "PHOTO_SAMP_PRES", ids::text::kInHgA, kSpanInHgA, 10.0f, 40.0f},
};

constexpr float kHighPressureDiluentMax = 100.0f;

} // namespace

PressureSensorList::PressureSensorList(const InputFinder& inputs, bool highPressureDiluent)
    : semaphore_("PSen", framework::AMXSemaphore::kResource) {
    for (const SensorSpec& s : kSensors) {
        // A sensor without an input is still appended and reads NaN, so the member IDs and the
        // record name do not depend on the I/O map.
        AnaInChannel* input = inputs ? inputs(s.input) : nullptr;
        // The second-language names are empty in this instrument's texts.
        Append(new AppPressureSensor(
            framework::LookupText(s.nameText, framework::fmtflags::kPrimaryName),
            framework::EString(), s.id,
            framework::LookupText(s.unitText, framework::fmtflags::kPrimaryName), input, kZeroMv,
            0.0f, kSpanMv, s.spanPressure, s.spanMin, s.spanMax, semaphore_));
    }
    SetHighPressureDiluent(highPressureDiluent);
    BuildIndex(kIdIndex);
}

PressureSensorList::~PressureSensorList() = default;

AppPressureSensor* PressureSensorList::Find(uint16_t id) const {
    return static_cast<AppPressureSensor*>(FindById(id));
}

// Only the upper limit differs: an entered 80 PSIG is kept with the option on and clamped to 40
// with it off.
void PressureSensorList::SetHighPressureDiluent(bool on) {
    if (AppPressureSensor* s = Find(kDiluent))
        s->SetSpanRange(10.0f, on ? kHighPressureDiluentMax : 40.0f);
}

framework::EString PressureSensorList::RecordName() const {
    return storage::KeyedRecordName("CONFIG", "PSN", MemberIdChecksum(), kRecordVersion);
}

int PressureSensorList::Load(storage::FileSystem& fs) {
    storage::ConfigRecord record(fs, RecordName());
    const int status = record.Load([this](storage::SerialArchive& archive) { Serialize(archive); },
                                   storage::ConfigRecord::kLoadInPlace);
    SetClassId(kClassId); // whatever the image claimed
    return status;
}

int PressureSensorList::Store(storage::FileSystem& fs) {
    storage::ConfigRecord record(fs, RecordName());
    return record.Save([this](storage::SerialArchive& archive) { Serialize(archive); });
}

} // namespace pressure

} // namespace io

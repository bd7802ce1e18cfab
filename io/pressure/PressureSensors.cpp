/*
 * Builds the sensors from a constant table, gives them one shared semaphore and keeps their
 * calibration points in a configuration record. Load and Store derive the same record name from
 * the member IDs and both run the list's Serialize, which keeps the two layouts in step. The
 * diluent's range from the table is then adjusted for the high-pressure option.
 */
#include "io/pressure/PressureSensors.h"

#include "framework/FormatFlags.h"
#include "framework/TextLookup.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

namespace pressure {
namespace {

constexpr uint16_t kRecordVersion = 1;
constexpr float kZeroMv = 250.0f;
constexpr float kSpanMv = 5000.0f;
// Over the 4750 mV between the default points this is 45 mV per PSIG; the absolute span below
// gives 150 mV per IN-HG-A.
constexpr float kSpanPsig = 105.55556f;
constexpr float kSpanInHgA = 31.666666f;

// Text IDs of the sensor names and units.
constexpr uint16_t kTextDiluent = 17204;
constexpr uint16_t kTextCalGas = 44352;
constexpr uint16_t kTextO3Perm = 5364;
constexpr uint16_t kTextSample = 28489;
constexpr uint16_t kTextPsig = 29841;
constexpr uint16_t kTextInHgA = 14686;

// One table row per sensor; the pressures are in the unit that unitText names.
struct SensorSpec {
    uint16_t id;
    uint16_t nameText;
    const char* input;
    uint16_t unitText;
    float spanPressure;
    float spanMin, spanMax;
};

// Row order becomes list order, which calibration and the stored record both follow, so moving a
// row changes both.
constexpr SensorSpec kSensors[] = {
    {kDiluent, kTextDiluent, "DIL_PRESS", kTextPsig, kSpanPsig, 10.0f, 40.0f},
    {kCalGas, kTextCalGas, "CAL_PRESS", kTextPsig, kSpanPsig, 10.0f, 40.0f},
    {kO3Perm, kTextO3Perm, "O3_PERM_PRESS", kTextPsig, kSpanPsig, 7.0f, 40.0f},
    {kSample, kTextSample, "PHOTO_SAMP_PRES", kTextInHgA, kSpanInHgA, 10.0f, 40.0f},
};

constexpr float kHighPressureDiluentMax = 100.0f;

} // namespace

PressureSensorList::PressureSensorList(const InputFinder& inputs, bool highPressureDiluent)
    : semaphore_("PSen", AMXSemaphore::kResource) {
    for (const SensorSpec& s : kSensors) {
        // A missing input does not drop the sensor: it stays in the list and reads NaN, so the
        // member IDs and the record name do not depend on the inputs found.
        AnaInChannel* input = inputs ? inputs(s.input) : nullptr;
        // The second-language names are empty in this instrument's texts.
        Append(new AppPressureSensor(LookupText(s.nameText, fmtflags::kPrimaryName), EString(),
                                     s.id, LookupText(s.unitText, fmtflags::kPrimaryName), input,
                                     kZeroMv, 0.0f, kSpanMv, s.spanPressure, s.spanMin, s.spanMax,
                                     semaphore_));
    }
    // Must follow the loop, since it looks up the diluent sensor among the members.
    SetHighPressureDiluent(highPressureDiluent);
    BuildIndex(kIdIndex);
}

PressureSensorList::~PressureSensorList() = default;

AppPressureSensor* PressureSensorList::Find(uint16_t id) const {
    return static_cast<AppPressureSensor*>(FindById(id));
}

void PressureSensorList::SetHighPressureDiluent(bool on) {
    // Only the upper limit depends on the option. An entry of 60 PSIG is held to 40 with it off
    // and kept with it on.
    if (AppPressureSensor* s = Find(kDiluent))
        s->SetSpanRange(10.0f, on ? kHighPressureDiluentMax : 40.0f);
}

EString PressureSensorList::RecordName() const {
    // Changing a sensor ID in the table normally leads to another record, leaving points stored
    // earlier unread.
    return storage::KeyedRecordName("CONFIG", "PSN", MemberIdChecksum(), kRecordVersion);
}

int PressureSensorList::Load(FileSystem& fs) {
    storage::ConfigRecord record(fs, RecordName());
    // Loads into the live sensors, each of which refuses non-finite points and then keeps its own.
    const int status = record.Load([this](SerialArchive& archive) { Serialize(archive); },
                                   storage::ConfigRecord::kLoadInPlace);
    SetClassId(kClassId); // whatever the image claimed
    return status;
}

int PressureSensorList::Store(FileSystem& fs) {
    storage::ConfigRecord record(fs, RecordName());
    return record.Save([this](SerialArchive& archive) { Serialize(archive); });
}

} // namespace pressure

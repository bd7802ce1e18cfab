/*
 * Builds the gas sources from a fixed table, then answers which of them holds a gas, switches
 * their valves and saves or loads their definitions. One semaphore, shared with the sources,
 * guards the current source and the gases held, and it is taken again when a method here calls
 * into a source. Table order matters twice: it decides which source wins when two hold the same
 * gas, and the order in which the record is read back.
 */
#include "gas/GasSourceList.h"

#include "framework/FormatFlags.h"
#include "framework/TextLookup.h"
#include "gas/GasCodes.h"
#include "gas/Gases.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"
#include "storage/StorageStatus.h"

namespace gas {
namespace {

// Goes into the record name, so after a change the records saved under the old value are no longer
// found.
constexpr uint16_t kRecordVersion = 1;

// One row of the source table; permeation picks the class that is created, and valve is the name
// given to the finder.
struct SourceSpec {
    uint16_t code;
    uint16_t nameText;
    const char* valve;
    bool permeation;
};

// "PORT1" .. "PORT4", "PERM TUBE 1".
constexpr SourceSpec kSources[] = {
    {kPort1, 53462, "CYL_VALVE_1", false},     {kPort2, 5725, "CYL_VALVE_2", false},
    {kPort3, 63622, "CYL_VALVE_3", false},     {kPort4, 20533, "CYL_VALVE_4", false},
    {kPermTube1, 30011, "PERM_VALVE_1", true},
};

} // namespace

GasSourceList::GasSourceList(const ValveFinder& valves)
    : semaphore_("GASL", framework::AMXSemaphore::kResource) {
    SetClassId(kClassId);
    for (const SourceSpec& s : kSources) {
        const framework::EString name =
            framework::LookupText(s.nameText, framework::fmtflags::kPrimaryName);
        // With an empty finder or an unknown name the valve is null; the source is still created,
        // and its SetValve does nothing.
        io::DigOutChannel* valve = valves ? valves(s.valve) : nullptr;
        if (s.permeation)
            Append(new PermGasSource(name, s.code, valve, semaphore_));
        else
            Append(new CylGasSource(name, s.code, valve, semaphore_));
    }
    BuildIndex(kIdIndex);
}

GasSourceList::~GasSourceList() = default;

GasSource* GasSourceList::Find(uint16_t code) const {
    return static_cast<GasSource*>(FindById(code));
}

PermGasSource* GasSourceList::PermTube() const {
    // The cast holds because the kPermTube1 row is the one built as a PermGasSource.
    return static_cast<PermGasSource*>(Find(kPermTube1));
}

GasSource* GasSourceList::FindSourceForGas(int32_t gas) const {
    // Unset sources hold NONE, so a search for it would return an empty port.
    if (gas == code::kNone) return nullptr;
    framework::SemaphoreLock lock(semaphore_);
    for (GasSource* s : Members<GasSource>())
        if (s->HasGas(gas)) return s;
    return nullptr;
}

bool GasSourceList::GasAvailable(int32_t gas, int32_t factoryOptions) const {
    if (gas == code::kZero) return true;
    // Either option bit is enough: 0x02 or 0x20 alone leaves a non-zero result.
    if (gas == code::kO3) return (factoryOptions & kOzoneOptions) != 0;
    return HasGas(gas);
}

void GasSourceList::Select(GasSource* source) {
    // Held throughout, so that Current() cannot be read while the valves are half switched.
    // Closing comes before opening to keep two sources from feeding gas together.
    framework::SemaphoreLock lock(semaphore_);
    for (GasSource* s : Members<GasSource>())
        if (s != source) s->SetValve(false);
    if (source) source->SetValve(true);
    current_ = source;
}

void GasSourceList::CloseAll() {
    // No member equals null, so the valves all close and no source stays current.
    Select(nullptr);
}

void GasSourceList::SetCurrent(GasSource* source) {
    framework::SemaphoreLock lock(semaphore_);
    current_ = source;
}

GasSource* GasSourceList::Current() const {
    framework::SemaphoreLock lock(semaphore_);
    return current_;
}

float GasSourceList::FlowFactor() const {
    int32_t first = code::kNone;
    {
        // GASL is released at the end of this block, before FindGas goes to the gas list.
        framework::SemaphoreLock lock(semaphore_);
        if (!current_) return 1.0f;
        first = current_->Conc().First().gas;
    }
    if (!IsUserGas(first)) return 1.0f;
    const EGasDesc* g = FindGas(first);
    return g ? g->FlowFactor() : 1.0f;
}

framework::EString GasSourceList::RecordName() const {
    framework::NamedObjectList* gases = GasList();
    uint16_t gasIds = 0;
    if (gases) {
        framework::SemaphoreLock lock(GasLock());
        gasIds = gases->MemberIdChecksum();
    }
    // Source IDs 0x1234 and gas IDs 0x00FF give 0x12CB, and the version makes it 0x12CA. The
    // record therefore belongs to one combination of sources and gases.
    return storage::KeyedRecordName(
        "CONFIG", "SRC", static_cast<uint16_t>(MemberIdChecksum() ^ gasIds), kRecordVersion);
}

int GasSourceList::Store(storage::FileSystem& fs) {
    // A second caller gets kAccessRefused at once instead of waiting for the running store.
    std::unique_lock<std::mutex> busy(storing_, std::try_to_lock);
    if (!busy.owns_lock()) return storage::kAccessRefused;
    storage::ConfigRecord record(fs, RecordName());
    return record.Save([this](storage::SerialArchive& archive) {
        framework::SemaphoreLock lock(semaphore_);
        Serialize(archive);
    });
}

int GasSourceList::Load(storage::FileSystem& fs) {
    storage::ConfigRecord record(fs, RecordName());
    const int status = record.Load(
        [this](storage::SerialArchive& archive) {
            framework::SemaphoreLock lock(semaphore_);
            Serialize(archive);
        },
        storage::ConfigRecord::kLoadInPlace);
    SetClassId(kClassId); // whatever the image claimed
    return status;
}

bool IsCylinderGas(int32_t gas) {
    switch (gas) {
    case code::kSO2:
    case code::kNO:
    case code::kNO2:
    case code::kCO:
    case code::kHC:
    case code::kNH3:
    case code::kH2S:
    case code::kN2O:
    case code::kCO2:
    case code::kNone:
        return true;
    default:
        break;
    }
    // A user gas counts only while it is enabled, so disabling one withdraws it from the cylinder
    // choices.
    if (!IsUserGas(gas)) return false;
    const EGasDesc* g = FindGas(gas);
    return g && g->Enabled();
}

bool IsPermeationGas(int32_t gas) {
    return gas == code::kSO2 || gas == code::kNO2 || gas == code::kNH3 || gas == code::kH2S ||
           gas == code::kNone;
}

// NGM is left out because it is a tube's emission rate, not a concentration.
bool IsGenerationUnit(int32_t u) {
    return u == unit::kPPB || u == unit::kPPM || u == unit::kUGM || u == unit::kMGM ||
           u == unit::kPCT || u == unit::kPPT;
}

} // namespace gas

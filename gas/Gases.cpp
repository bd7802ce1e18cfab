/*
 * Keeps the unit and gas lists in one module slot and serves lookups, listings, recalculation and
 * storage from them. InitGases builds both lists, installs them under GasLock(), and only then
 * pushes the standard conditions and the diluent molar mass from the settings into the gases;
 * change handlers repeat that push later. Remote commands and name resolvers fetch the lists when
 * they are called, not when they are registered. StoreGases writes the record that the next
 * InitGases tries first, before it falls back to the resource defaults.
 */
#include "gas/Gases.h"

#include "framework/ObjectFramework.h"
#include "framework/TextOutput.h"
#include "gas/GasCodes.h"
#include "io/serial/SerialChannel.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "storage/ConfigRecord.h"
#include "storage/LoadList.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"
#include "storage/StorageStatus.h"

#include <memory>

namespace gas {

// The lists are owned here and go with the module. The file system is only borrowed, so it has to
// outlive the module; null means StoreGases has nowhere to write.
struct GasesModule {
    std::unique_ptr<framework::NamedObjectList> units;
    std::unique_ptr<framework::NamedObjectList> gases;
    storage::FileSystem* fs = nullptr;
};

namespace {

// Atmospheres per inch of mercury: 29.92 in-Hg × 0.033422459 gives about 1.0 atm.
constexpr float kInHgToAtm = 0.033422459f;
constexpr uint32_t kListingFlags = 512;
// Part of the record name for both loading and storing. Raising it makes both use a new record, so
// gases stored under the old number are no longer read.
constexpr int kGasRecordVersion = 2;

constinit framework::ModuleSlot<GasesModule> gSlot;

framework::NamedObjectList* Gases() {
    GasesModule* m = gSlot.Get();
    return m ? m->gases.get() : nullptr;
}

framework::NamedObjectList* Units() {
    GasesModule* m = gSlot.Get();
    return m ? m->units.get() : nullptr;
}

framework::EString GasRecordName() {
    return storage::VersionedRecordName("CONFIG", "Gases", kGasRecordVersion);
}

// The static_casts in ForEachGas and in the gas lookups rely on this check. An empty list passes,
// which is why UsableGasList also asks for a member.
bool OnlyGases(const framework::NamedObjectList& list) {
    for (framework::RootObject* m : list.Members())
        if (m->ClassId() != EGasDesc::kClassId || !dynamic_cast<EGasDesc*>(m)) return false;
    return true;
}

// The stored gas list when it loads at least one gas and nothing else,
// else the resource defaults.
std::unique_ptr<framework::NamedObjectList> LoadGasList(storage::FileSystem& fs) {
    auto stored = std::make_unique<framework::NamedObjectList>();
    constexpr int kIndexes =
        framework::NamedObjectList::kNameIndex | framework::NamedObjectList::kIdIndex;
    if (storage::LoadList(*stored, fs, GasRecordName(), kIndexes) && UsableGasList(*stored))
        return stored;
    auto defaults = std::make_unique<framework::NamedObjectList>();
    storage::LoadList(*defaults, fs, framework::EString("RESOURCE/Gas Names"), kIndexes);
    // A default list with a foreign member is emptied as a whole: no gases is a state the callers
    // handle, a wrongly cast object is not.
    if (!OnlyGases(*defaults)) defaults->ClearList();
    return defaults;
}

// Null before the variable list exists, so callers test the result and leave the gases as they
// are.
template <typename T> T* Var(uint16_t id) {
    settings::SetupVariableList* vars = settings::Variables();
    return vars ? vars->Find<T>(id) : nullptr;
}

void ApplyDiluent() {
    if (auto* v = Var<settings::FloatVariable>(settings::varid::kGasMolWeight))
        SetDiluentMolarMass(v->Value());
}

// Runs `fn` on the gases with GasLock() held throughout, so `fn` should stay short. Does nothing
// before the lists are installed.
template <typename Fn> void ForEachGas(Fn fn) {
    framework::SemaphoreLock lock(GasLock());
    framework::NamedObjectList* gases = Gases();
    if (!gases) return;
    for (framework::RootObject* m : gases->Members())
        fn(*static_cast<EGasDesc*>(m));
}

// Collects a listing, so that it is formed under "GASD" and written after.
struct TextBuffer : framework::TextOutput {
    framework::EString text;
    int Write(const char* data, int length) override {
        text.Append(data, length);
        return length;
    }
};

// The lock is released before the text goes out, so a slow port does not hold up lookups. A null
// list still gives the begin and end lines, and a remote reader sees a complete, empty listing.
void List(const framework::NamedObjectList* list, framework::TextOutput& out, uint32_t flags,
          const char* begin, const char* end) {
    TextBuffer listing;
    listing.text = begin;
    {
        framework::SemaphoreLock lock(GasLock());
        if (list) list->Print(listing, flags);
    }
    listing.text += end;
    out.WriteText(listing.text);
}

} // namespace

bool UsableGasList(const framework::NamedObjectList& list) {
    return list.Count() > 0 && OnlyGases(list);
}

void RegisterGasClasses() {
    framework::RegisterClass(EUnitDesc::kClassId, "EUnitDesc", &framework::MakeObject<EUnitDesc>);
    framework::RegisterClass(EGasDesc::kClassId, "EGasDesc", &framework::MakeObject<EGasDesc>);
}

framework::ModuleSlot<GasesModule>& GasesSlot() {
    return gSlot;
}

// Also serves as a restart: whatever the owner held is shut down first. With a null `fs` both
// lists exist but are empty.
void InitGases(framework::ModuleOwner<GasesModule>& owner, storage::FileSystem* fs) {
    ShutdownGases(owner);
    // Loading creates the list members through the class registry, so the classes must be known
    // before the first LoadList.
    RegisterGasClasses();
    auto units = std::make_unique<framework::NamedObjectList>();
    std::unique_ptr<framework::NamedObjectList> gases;
    if (fs) {
        storage::LoadList(*units, *fs, framework::EString("RESOURCE/Gas Units"),
                          framework::NamedObjectList::kNameIndex |
                              framework::NamedObjectList::kIdIndex);
        for (framework::RootObject* m : units->Members())
            if (m->ClassId() != EUnitDesc::kClassId) {
                // Clearing changes the sequence being walked, so the loop has to end at once.
                units->ClearList();
                break;
            }
        gases = LoadGasList(*fs);
    } else {
        gases = std::make_unique<framework::NamedObjectList>();
    }
    auto m = std::make_unique<GasesModule>();
    m->units = std::move(units);
    m->gases = std::move(gases);
    m->fs = fs;
    {
        // The lists were loaded without the lock; it is held just for the moment in which they
        // become visible to others.
        framework::SemaphoreLock lock(GasLock());
        owner.Install(std::move(m));
    }
    // Both calls reach the gases through the slot, so they must follow the install; earlier they
    // would find no list and change nothing.
    ApplyStandardConditions();
    ApplyDiluent();
    if (settings::SetupVariableList* vars = settings::Variables()) {
        vars->AttachHandler(settings::varid::kStdTemp, &ApplyStandardConditions);
        vars->AttachHandler(settings::varid::kStdPress, &ApplyStandardConditions);
        vars->AttachHandler(settings::varid::kGasMolWeight, &ApplyDiluent);
    }
}

// The handlers keep no list pointer, so they stay valid when InitGases replaces the lists.
void RegisterGasCommands() {
    remote::Commands().Register(remote::tok::kGetUnitNames, [](remote::VTRProtocol& p) {
        if (p.Addressed()) ListUnits(p.Channel(), kListingFlags);
    });
    remote::Commands().Register(remote::tok::kGetGasNames, [](remote::VTRProtocol& p) {
        if (p.Addressed()) ListGases(p.Channel(), kListingFlags);
    });
    remote::Resolvers().Register(remote::NameKind::GasUnit, [](const framework::EString& word,
                                                               framework::NamedObject*& object) {
        // A failed lookup leaves `object` null and returns token 0, meaning no match.
        object = FindUnitByName(word);
        return object ? remote::tok::kGasUnit : 0;
    });
    remote::Resolvers().Register(remote::NameKind::GasName, [](const framework::EString& word,
                                                               framework::NamedObject*& object) {
        object = FindGasByName(word);
        return object ? remote::tok::kGasName : 0;
    });
}

void UnregisterGasCommands() {
    remote::Commands().Unregister(remote::tok::kGetUnitNames);
    remote::Commands().Unregister(remote::tok::kGetGasNames);
    remote::Resolvers().Unregister(remote::NameKind::GasUnit);
    remote::Resolvers().Unregister(remote::NameKind::GasName);
}

// InitGases calls this first, even on the first boot, so it must work with no variables and
// nothing installed. The handlers are detached before the lists go, so a later settings change no
// longer calls into this module.
void ShutdownGases(framework::ModuleOwner<GasesModule>& owner) {
    if (settings::SetupVariableList* vars = settings::Variables()) {
        for (uint16_t id : {settings::varid::kStdTemp, settings::varid::kStdPress,
                            settings::varid::kGasMolWeight})
            if (settings::SetupVariable* v = vars->FindVariable(id)) v->SetChangeHandler(nullptr);
    }
    framework::SemaphoreLock lock(GasLock());
    owner.Reset();
}

framework::NamedObjectList* GasList() {
    return Gases();
}

framework::NamedObjectList* UnitList() {
    return Units();
}

EGasDesc* FindGas(int32_t code) {
    // Ids are 16 bits wide. Without this test the cast would wrap: 65537 would find the gas with
    // id 1, and -1 the one with id 65535.
    if (code < 0 || code > 0xFFFF) return nullptr;
    // The lock covers the search only, not the caller's later use of the returned gas.
    framework::SemaphoreLock lock(GasLock());
    framework::NamedObjectList* gases = Gases();
    return gases ? static_cast<EGasDesc*>(gases->FindById(static_cast<uint16_t>(code))) : nullptr;
}

EUnitDesc* FindUnit(int32_t code) {
    if (code < 0 || code > 0xFFFF) return nullptr;
    framework::SemaphoreLock lock(GasLock());
    framework::NamedObjectList* units = Units();
    return units ? static_cast<EUnitDesc*>(units->FindById(static_cast<uint16_t>(code))) : nullptr;
}

EGasDesc* FindGasByName(const framework::EString& name) {
    framework::SemaphoreLock lock(GasLock());
    framework::NamedObjectList* gases = Gases();
    return gases ? static_cast<EGasDesc*>(gases->FindByName(name)) : nullptr;
}

EUnitDesc* FindUnitByName(const framework::EString& name) {
    framework::SemaphoreLock lock(GasLock());
    framework::NamedObjectList* units = Units();
    return units ? static_cast<EUnitDesc*>(units->FindByName(name)) : nullptr;
}

// Reaches the gases in the list at this moment and keeps no copy of the values here; a newly
// loaded list gets them from the settings in InitGases.
void SetStandardConditions(float degreesC, float atm) {
    ForEachGas([&](EGasDesc& g) { g.SetStandardConditions(degreesC, atm); });
}

void SetDiluentMolarMass(float gramsPerMole) {
    ForEachGas([&](EGasDesc& g) { g.SetDiluentMolarMass(gramsPerMole); });
}

void ApplyStandardConditions() {
    auto* t = Var<settings::FloatVariable>(settings::varid::kStdTemp);
    auto* p = Var<settings::FloatVariable>(settings::varid::kStdPress);
    // Temperature and pressure are applied as a pair; if either variable is missing, the gases
    // keep their present conditions.
    if (!t || !p) return;
    SetStandardConditions(t->Value(), p->Value() * kInHgToAtm);
}

void ApplyUnitOptions(int32_t factoryOptions) {
    // Only bit 3 counts: options 0x27 leave it clear and give 3 decimals, 0x2F gives 1. Without a
    // PCT unit nothing happens.
    if (EUnitDesc* pct = FindUnit(unit::kPCT))
        pct->SetDecimals((factoryOptions & kHighConcentrationOption) ? 1 : 3);
}

void ListUnits(framework::TextOutput& out, uint32_t flags) {
    List(Units(), out, flags, "GASUNITBEGIN\r\n", "GASUNITEND\r\n");
}

void ListGases(framework::TextOutput& out, uint32_t flags) {
    List(Gases(), out, flags, "GASNAMEBEGIN\r\n", "GASNAMEEND\r\n");
}

int StoreGases() {
    // Held through the whole save, so the gases cannot be replaced by InitGases or altered by
    // ForEachGas while they are being serialized.
    framework::SemaphoreLock lock(GasLock());
    GasesModule* m = gSlot.Get();
    // Covers the time before InitGases and a module made without a file system.
    if (!m || !m->fs || !m->gases) return storage::kNoDevice;
    storage::ConfigRecord record(*m->fs, GasRecordName());
    framework::NamedObjectList& gases = *m->gases;
    return record.Save([&gases](storage::SerialArchive& archive) { gases.Serialize(archive); },
                       storage::ConfigRecord::kStoreCreating);
}

} // namespace gas

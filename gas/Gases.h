// The gas model: the unit list ("RESOURCE/Gas Units"), the gas list
// ("CONFIG/N480 Gases-2", else "RESOURCE/Gas Names"), the standard
// conditions that every conversion uses, and the name listings that the
// remote GETUNITNAMES and GETGASNAMES print.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/NamedObjectList.h"
#include "gas/EGasDesc.h"
#include "gas/EUnitDesc.h"
#include "storage/Forward.h"

#include <cstdint>

namespace gas {

// The factory option bit that shows PCT with 1 decimal instead of 3.
constexpr int32_t kHighConcentrationOption = 0x08;

// Registers EUnitDesc and EGasDesc with the class registry.
void RegisterGasClasses();

// The unit and gas lists and the file system they are stored on.
struct GasesModule;
framework::ModuleSlot<GasesModule>& GasesSlot();

// Boot step 6: the classes, "GASD", both lists; the units from the
// resources, the gases from their record or else the resources; the
// standard conditions and the diluent molar mass from STD_TEMP, STD_PRESS
// and GAS_MOL_WEIGHT, with change handlers on all three. `fs` may be null
// (the lists stay empty). `owner` keeps them; calling it again starts
// afresh (tests).
void InitGases(framework::ModuleOwner<GasesModule>& owner, storage::FileSystem* fs);
// The listing commands GETUNITNAMES and GETGASNAMES on the remote ports.
void RegisterGasCommands();
void UnregisterGasCommands();
// Removes the handlers, then the owner's lists (end of the run, tests).
void ShutdownGases(framework::ModuleOwner<GasesModule>& owner);

// Null before InitGases. Traverse under GasLock().
framework::NamedObjectList* GasList();
framework::NamedObjectList* UnitList();
// Lookups; null when absent.
EGasDesc* FindGas(int32_t code);
EUnitDesc* FindUnit(int32_t code);
EGasDesc* FindGasByName(const framework::EString& name);
EUnitDesc* FindUnitByName(const framework::EString& name);

// Temperature °C, pressure atm; stored in every gas, densities recomputed.
void SetStandardConditions(float degreesC, float atm);
void SetDiluentMolarMass(float gramsPerMole);
// Reads STD_TEMP, STD_PRESS (in-Hg, × 0.033422459) and GAS_MOL_WEIGHT.
void ApplyStandardConditions();
// The PCT unit's decimals follow the high-concentration option.
void ApplyUnitOptions(int32_t factoryOptions);

// "GASUNITBEGIN", each unit's Print line, "GASUNITEND" (and the same with
// GASNAME for the gases), CR LF after each.
void ListUnits(framework::TextOutput& out, uint32_t flags);
void ListGases(framework::TextOutput& out, uint32_t flags);

// Whether a loaded gas list may replace the defaults: at least one member
// and gases only (a stored image may name any registered class).
bool UsableGasList(const framework::NamedObjectList& list);

// Writes the whole gas list to "CONFIG/N480 Gases-2"; the storage status.
int StoreGases();
// The front-panel browse and edit of the gas list (flags 552, with bit 15
// for the flow factor); the list is stored when anything changed.
bool EditGases(uint32_t flags);

} // namespace gas

// The gas model's front-panel editors: a concentration entry entered in
// four digit positions with its unit and gas stepped through the caller's
// choices, the multi-entry concentration edit, the gas description edit,
// and the GAS menu's actions (cylinder ports, permeation tube, user gases),
// attached to the keyboard menus by ID.
#pragma once

#include "frontpanel/Forward.h"
#include "gas/EGasConc.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace gas {

class EGasDesc;

} // namespace gas

namespace gas {

// The gases and units an editor steps through, in list order.
struct ConcChoices {
    std::vector<int32_t> gases;
    std::vector<int32_t> units;
};
// The views of the source screens: cylinder gases and units; the
// permeation gases and NGM.
ConcChoices CylinderChoices();
ConcChoices PermeationChoices();
// The generation gases (those available with these factory options) and
// units, for the action screens.
ConcChoices GenerationChoices(int32_t factoryOptions);
// The source gases: ZERO and every gas some source holds (no units).
ConcChoices SourceGasChoices();

// The entry edit's model: the number held as four digits N (0..9999) with
// d decimals (value = N / 10^d), the unit and the gas.
class ConcEntryEditor {
public:
    static constexpr int kDigits = 4;

    ConcEntryEditor(const GasConcEntry& entry, uint32_t flags, const ConcChoices& choices);

    const GasConcEntry& GetEntry() const { return entry_; }
    int Decimals() const { return decimals_; }
    int Number() const { return number_; }
    // False for ZERO and NONE: the digit keys are blank.
    bool HasValue() const;
    // The label of digit key k (0..3): the digit, joined with a "." before it.
    framework::EString DigitLabel(int k) const;
    // The digits as shown ("050.0").
    framework::EString Digits() const;
    // The entry's value, unit and gas with the current decimals.
    framework::EString Text() const;
    bool Automatic() const;

    void StepDigit(int k);
    void NextUnit();
    void NextGas();
    // Automatic mode: d cycles 0, 1, 2, 3, 0; the digits stay.
    void MoveDecimalPoint();

private:
    // Lays the value in the entry's unit out with the decimals of the unit
    // (or the automatic rule): negative becomes 0, too large the maximum.
    void Layout();
    // The entry's value from the digits, in its unit.
    void Reread();

    GasConcEntry entry_;
    uint32_t flags_;
    ConcChoices choices_;
    int decimals_ = 0;
    int number_ = 0;
};

// The single-entry edit (keys: four digits, unit, gas, ENTR, EXIT; in
// automatic mode ".<" and ENTR). The entry changes only when accepted.
bool EditConcEntry(frontpanel::keyboard::KeyboardDriver& kb, GasConcEntry& entry,
                   const framework::EString& label, uint32_t flags, const ConcChoices& choices);
// The multi-entry edit with concflags::kSeveralEntries, else the single
// entry edit of the first entry. True when the concentration changed.
bool EditConc(frontpanel::keyboard::KeyboardDriver& kb, EGasConc& conc,
              const framework::EString& label, uint32_t flags, const ConcChoices& choices);
// ENAB, NAME, MASS, FLOW (with flag bit 15), EXIT.
bool EditGasDesc(frontpanel::keyboard::KeyboardDriver& kb, EGasDesc& gas, uint32_t flags);

// Shows "STORING GAS CONFIG" for two seconds while the sources are stored.
int StoreSourcesFromPanel();

struct GasMenuHooks {
    // Whether gas flows: the GAS item is offered only while it does not.
    std::function<bool()> flowActive;
    // FACTORY_OPT now.
    std::function<int32_t()> factoryOptions;
};
// Attaches PRT1..PRT4, PERM (offered with the tube option), USER and the
// GAS item's visibility to the loaded menus.
void AttachGasMenus(GasMenuHooks hooks);

} // namespace gas

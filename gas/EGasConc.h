// A concentration: one to ten entries of (mole fraction, unit, gas). Every
// value is held as mole fraction (a permeation rate as grams per minute)
// and converted to its unit only for display and entry.
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"

#include <cstdint>
#include <vector>

namespace gas {

// Option bits of the concentration texts.
namespace concflags {
constexpr uint32_t kDecimalsMask = 0x007;   // explicit decimals 0..7
constexpr uint32_t kUnitDecimals = 0x008;   // the unit's default decimals
constexpr uint32_t kShowValue = 0x010;      // the value in the entry's unit
constexpr uint32_t kShowUnit = 0x020;       // the unit name
constexpr uint32_t kShowGas = 0x040;        // the gas name
constexpr uint32_t kSeveralEntries = 0x080; // editing: more than one entry
constexpr uint32_t kDuringGpt = 0x100;      // append "DURING GPT"
constexpr uint32_t kPrimaryNames = 0x200;   // unit and gas by primary name
constexpr uint32_t kAutoDecimals = 0x400;   // decimals by the value's size
} // namespace concflags

struct GasConcEntry {
    float value = 0.0f; // mole fraction; a permeation rate in g/min
    int32_t unit = 299; // FRAC
    int32_t gas = 199;  // NONE

    GasConcEntry() = default;
    GasConcEntry(float v, int32_t u, int32_t g) { Set(v, u, g); }

    // unit and gas stored, the value converted from that unit for that gas
    // (stored unconverted for a gas that is not in the list).
    void Set(float v, int32_t u, int32_t g);
    // The value from `u` for this entry's gas; the unit field stays.
    void SetValueInUnit(float v, int32_t u);
    // NaN for a gas that is not in the list.
    float ValueInUnit(int32_t u) const;
    float ValueInOwnUnit() const { return ValueInUnit(unit); }
    // Adds the other's mole fraction when it is for the same gas.
    void Accumulate(const GasConcEntry& other);
    framework::EString Text(uint32_t flags) const;
    // The decimals the text flags choose for this entry's value.
    int Decimals(uint32_t flags) const;
};

class EGasConc {
public:
    static constexpr int kMaxEntries = 10;

    EGasConc() = default;
    explicit EGasConc(const GasConcEntry& entry) : first_(entry) {}
    EGasConc(float value, int32_t unit, int32_t gas) : first_(value, unit, gas) {}
    virtual ~EGasConc() = default;
    EGasConc(const EGasConc&) = default;
    EGasConc& operator=(const EGasConc&) = default;

    void Reset(float value, int32_t unit, int32_t gas);
    int Count() const { return 1 + static_cast<int>(more_.size()); }
    GasConcEntry* Find(int32_t gas);
    const GasConcEntry* Find(int32_t gas) const;
    // 0 for the first entry, 1..Count()-1 for the others, -1 when absent.
    int IndexOf(int32_t gas) const;
    // The first entry for an index outside 1..Count()-1.
    GasConcEntry& At(int i);
    const GasConcEntry& At(int i) const;
    GasConcEntry& First() { return first_; }
    const GasConcEntry& First() const { return first_; }
    // Accumulates into the entry of the same gas, else appends (false when
    // ten entries are held already).
    bool Add(const GasConcEntry& entry);
    // Removes that gas's entry; a one-entry concentration stays as it is.
    void Remove(int32_t gas);
    float TotalInUnit(int32_t unit) const;
    // The entries' texts joined by ", ".
    framework::EString Text(uint32_t flags) const;
    // count (u16); first entry: value f32, unit u16, gas u16; then the
    // others as value f32, unit u32, gas u32. A damaged form changes nothing.
    void Serialize(framework::Archive& archive);
    bool operator==(const EGasConc& o) const;

private:
    GasConcEntry first_;
    std::vector<GasConcEntry> more_;
};

bool operator==(const GasConcEntry& a, const GasConcEntry& b);

} // namespace gas

/*
 * Holds gas concentrations as a list that keeps at least one entry: the first is a plain member,
 * the others sit in a vector. A value is converted through its gas's description when set and
 * again when read in a unit, so entries of one gas can be added whatever units they are shown in.
 * Adding merges by gas, and text, totals and the archive form are built by walking the first entry
 * and then the vector.
 */
#include "gas/EGasConc.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/TextLookup.h"
#include "gas/GasCodes.h"
#include "gas/Gases.h"
#include "ids/TextStrings.h"

#include <cmath>
#include <cstring>

namespace gas {

namespace {

uint32_t NameFlags(uint32_t flags) {
    return (flags & concflags::kPrimaryNames) ? framework::fmtflags::kForcePrimary : 0u;
}

void AppendWord(framework::EString& text, const framework::EString& word) {
    if (text.Length() > 0) text += " ";
    text += word;
}

} // namespace

// ---------------------------------------------------------------------------
// GasConcEntry

void GasConcEntry::Set(float v, int32_t u, int32_t g) {
    unit = u;
    gas = g;
    const EGasDesc* d = gas::FindGas(g);
    // An unknown gas has no conversion, so the number is stored as given; ValueInUnit later
    // returns NaN for it.
    value = d ? d->FromUnit(v, u) : v;
}

// The entry's own unit stays as it was, so a value given in another unit is still shown in the old
// one.
void GasConcEntry::SetValueInUnit(float v, int32_t u) {
    const EGasDesc* d = gas::FindGas(gas);
    value = d ? d->FromUnit(v, u) : v;
}

float GasConcEntry::ValueInUnit(int32_t u) const {
    const EGasDesc* d = gas::FindGas(gas);
    return d ? d->ToUnit(value, u) : NAN;
}

void GasConcEntry::Accumulate(const GasConcEntry& other) {
    // Stored values of one gas share a scale and add directly, even if the two units differ. This
    // entry keeps its unit, and an entry of another gas is ignored.
    if (other.gas == gas) value += other.value;
}

int GasConcEntry::Decimals(uint32_t flags) const {
    const float v = ValueInOwnUnit();
    if ((flags & concflags::kAutoDecimals) && !std::isnan(v)) {
        // The 0.0005 anticipates rounding to three decimals: 9.9996 becomes 10.0001 and gets two
        // decimals, printing 10.00, while 9.999 keeps three. Negative values get three; NaN skips
        // this branch and uses the other flags.
        const float n = std::trunc(v + 0.0005f);
        if (n < 10.0f) return 3;
        if (n < 100.0f) return 2;
        if (n < 1000.0f) return 1;
        return 0;
    }
    if (flags & concflags::kUnitDecimals) {
        const EUnitDesc* u = gas::FindUnit(unit);
        return u ? u->Decimals() : 0;
    }
    return static_cast<int>(flags & concflags::kDecimalsMask);
}

framework::EString GasConcEntry::Text(uint32_t flags) const {
    framework::EString text;
    const uint32_t names = NameFlags(flags);
    // Gases classed as valueless show neither number nor unit, but their name can still appear.
    if ((flags & (concflags::kShowValue | concflags::kShowUnit)) && !gas::IsValueless(gas)) {
        if (flags & concflags::kShowValue)
            text = framework::FormatString("%.*f", Decimals(flags), ValueInOwnUnit());
        if (flags & concflags::kShowUnit) {
            const EUnitDesc* u = gas::FindUnit(unit);
            AppendWord(text,
                       u ? u->Name(names) : framework::LookupText(ids::text::kInvalid, names));
        }
    }
    if (flags & concflags::kShowGas) {
        const EGasDesc* g = gas::FindGas(gas);
        AppendWord(text, g ? g->Name(names) : framework::LookupText(ids::text::kInvalid, names));
    }
    if (flags & concflags::kDuringGpt)
        AppendWord(text, framework::LookupText(ids::text::kDuringGpt, names));
    return text;
}

bool operator==(const GasConcEntry& a, const GasConcEntry& b) {
    // Compares the bits of the value, so a NaN entry equals its own copy, which == on floats would
    // deny. In turn, 0.0 and -0.0 count as different.
    return std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.unit == b.unit &&
           a.gas == b.gas;
}

// ---------------------------------------------------------------------------
// EGasConc

void EGasConc::Reset(float value, int32_t unit, int32_t gas) {
    first_.Set(value, unit, gas);
    more_.clear();
    more_.shrink_to_fit();
}

GasConcEntry* EGasConc::Find(int32_t gas) {
    const int i = IndexOf(gas);
    return i < 0 ? nullptr : &At(i);
}

const GasConcEntry* EGasConc::Find(int32_t gas) const {
    const int i = IndexOf(gas);
    return i < 0 ? nullptr : &At(i);
}

int EGasConc::IndexOf(int32_t gas) const {
    if (first_.gas == gas) return 0;
    for (size_t i = 0; i < more_.size(); ++i)
        if (more_[i].gas == gas) return static_cast<int>(i) + 1;
    return -1;
}

GasConcEntry& EGasConc::At(int i) {
    // Index 0 is first_ and index i is more_[i - 1]. An index out of range also gives first_: with
    // three entries, At(2) is more_[1] and At(3) is first_.
    return (i < 1 || i >= Count()) ? first_ : more_[static_cast<size_t>(i - 1)];
}

const GasConcEntry& EGasConc::At(int i) const {
    return (i < 1 || i >= Count()) ? first_ : more_[static_cast<size_t>(i - 1)];
}

bool EGasConc::Add(const GasConcEntry& entry) {
    // Merging comes before the limit check, so a gas already listed is accepted even when the list
    // is full.
    if (GasConcEntry* same = Find(entry.gas)) {
        same->Accumulate(entry);
        return true;
    }
    if (Count() >= kMaxEntries) return false;
    // Growing or shrinking the vector can move its entries, so pointers obtained earlier from Find
    // or At must not be used afterwards.
    more_.push_back(entry);
    more_.shrink_to_fit();
    return true;
}

void EGasConc::Remove(int32_t gas) {
    const int i = IndexOf(gas);
    // The last remaining entry is never removed, since first_ must always hold one.
    if (i < 0 || Count() == 1) return;
    if (i == 0) {
        // The next entry moves up into first_: removing A from A, B, C leaves B first and C in the
        // vector.
        first_ = more_.front();
        more_.erase(more_.begin());
    } else {
        more_.erase(more_.begin() + (i - 1));
    }
    more_.shrink_to_fit();
}

float EGasConc::TotalInUnit(int32_t unit) const {
    float total = first_.ValueInUnit(unit);
    for (const GasConcEntry& e : more_)
        total += e.ValueInUnit(unit);
    // An unknown gas already makes the sum NaN. Infinity is turned into NaN too, so callers have
    // one invalid result to test for.
    return std::isinf(total) ? NAN : total;
}

framework::EString EGasConc::Text(uint32_t flags) const {
    framework::EString text = first_.Text(flags);
    for (const GasConcEntry& e : more_) {
        text += ", ";
        text += e.Text(flags);
    }
    return text;
}

void EGasConc::Serialize(framework::Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteU16(static_cast<uint16_t>(Count()));
        archive.WriteFloat(first_.value);
        // The first entry's unit and gas take 16 bits, those of later entries 32. The reading half
        // depends on these widths and this order, and first codes outside 0 to 65535 would not
        // read back unchanged.
        archive.WriteU16(static_cast<uint16_t>(first_.unit));
        archive.WriteU16(static_cast<uint16_t>(first_.gas));
        for (const GasConcEntry& e : more_) {
            archive.WriteFloat(e.value);
            archive.WriteU32(static_cast<uint32_t>(e.unit));
            archive.WriteU32(static_cast<uint32_t>(e.gas));
        }
        return;
    }
    const int count = archive.ReadU16();
    GasConcEntry first;
    first.value = archive.ReadFloat();
    first.unit = archive.ReadU16();
    first.gas = archive.ReadU16();
    // Checked before the vector is sized, so a bad count never sets its length. Everything is read
    // into locals, and a failure here or below leaves the object as it was.
    if (archive.HasError() || count < 1 || count > kMaxEntries) return;
    std::vector<GasConcEntry> more(static_cast<size_t>(count - 1));
    for (GasConcEntry& e : more) {
        e.value = archive.ReadFloat();
        e.unit = archive.ReadI32();
        e.gas = archive.ReadI32();
    }
    if (archive.HasError()) return;
    first_ = first;
    more_ = std::move(more);
}

bool EGasConc::operator==(const EGasConc& o) const {
    // Order counts: the same gases listed in a different order compare as unequal.
    return first_ == o.first_ && more_ == o.more_;
}

} // namespace gas

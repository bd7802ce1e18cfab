// Integer, float and float-with-warning-band variables.
#include "settings/VariableTypes.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/MemoryArchive.h"

#include <cmath>

namespace settings {

namespace {
// Upper bound for the decimals a float definition may ask for; Text passes the count straight to
// "%.*f".
constexpr int kMaxPrecision = 9;

bool Finite(float v) {
    return std::isfinite(v);
}
} // namespace

// ---- IntegerVariable

IntegerVariable::IntegerVariable() {
    SetClassId(kClassId);
}

int32_t IntegerVariable::Value() const {
    framework::SemaphoreLock lock(Lock());
    return value_;
}

bool IntegerVariable::SetInt(int32_t value) {
    return Change([&] {
        if (!InLimits(value)) return false;
        value_ = value;
        return true;
    });
}

framework::EString IntegerVariable::Describe(uint32_t flags) const {
    framework::SemaphoreLock lock(Lock());
    const framework::EString& name = FormName(flags);
    if (flags & framework::fmtflags::kRemoteForm)
        return framework::FormatString("%S=%ld", name, value_);
    if (flags & framework::fmtflags::kForcePrimary)
        return framework::FormatString("%S=%ld (%ld to %ld) %S", name, value_, low_, high_, units_);
    return framework::FormatString("%S=%ld %S", name, value_, units_);
}

bool IntegerVariable::DefinitionValid() const {
    return SetupVariable::DefinitionValid() && low_ <= high_ && InLimits(value_);
}

void IntegerVariable::LoadDefinitionFields(framework::Archive& archive) {
    archive.ReadString(units_);
    outerLow_ = archive.ReadI32();
    outerHigh_ = archive.ReadI32();
    low_ = archive.ReadI32();
    high_ = archive.ReadI32();
    value_ = archive.ReadI32();
}

void IntegerVariable::StoreValue(framework::Archive& archive) const {
    archive.WriteI32(value_);
}

bool IntegerVariable::LoadValue(framework::MemoryArchive& value, int valueBytes) {
    if (valueBytes != 4) return false;
    const int32_t v = value.ReadI32();
    if (value.HasError() || !InLimits(v)) return false;
    value_ = v;
    return true;
}

// ---- FloatVariable

FloatVariable::FloatVariable() {
    SetClassId(kClassId);
}

float FloatVariable::Value() const {
    framework::SemaphoreLock lock(Lock());
    return value_;
}

bool FloatVariable::SetFloat(float value) {
    return Change([&] {
        if (!InLimits(value)) return false;
        value_ = value;
        return true;
    });
}

framework::EString FloatVariable::Text(float v) const {
    return framework::FormatString("%.*f", static_cast<int>(precision_), v);
}

framework::EString FloatVariable::Describe(uint32_t flags) const {
    framework::SemaphoreLock lock(Lock());
    const framework::EString& name = FormName(flags);
    if (flags & framework::fmtflags::kRemoteForm)
        return framework::FormatString("%S=%S", name, Text(value_));
    if (flags & framework::fmtflags::kForcePrimary)
        return framework::FormatString("%S=%S (%S to %S) %S", name, Text(value_), Text(low_),
                                       Text(high_), units_);
    return framework::FormatString("%S=%S %S", name, Text(value_), units_);
}

bool FloatVariable::DefinitionValid() const {
    return SetupVariable::DefinitionValid() && precision_ <= kMaxPrecision && Finite(low_) &&
           Finite(high_) && low_ <= high_ && InLimits(value_);
}

void FloatVariable::LoadDefinitionFields(framework::Archive& archive) {
    archive.ReadString(units_);
    precision_ = archive.ReadU16();
    outerLow_ = archive.ReadFloat();
    outerHigh_ = archive.ReadFloat();
    low_ = archive.ReadFloat();
    high_ = archive.ReadFloat();
    value_ = archive.ReadFloat();
}

void FloatVariable::StoreValue(framework::Archive& archive) const {
    archive.WriteFloat(value_);
}

bool FloatVariable::LoadValue(framework::MemoryArchive& value, int valueBytes) {
    if (valueBytes != 4) return false;
    const float v = value.ReadFloat();
    if (value.HasError() || !InLimits(v)) return false;
    value_ = v;
    return true;
}

// ---- FloatWarnVariable

FloatWarnVariable::FloatWarnVariable() {
    SetClassId(kClassId);
}

float FloatWarnVariable::WarnLow() const {
    framework::SemaphoreLock lock(Lock());
    return warnLow_;
}

float FloatWarnVariable::WarnHigh() const {
    framework::SemaphoreLock lock(Lock());
    return warnHigh_;
}

bool FloatWarnVariable::SetWarnLow(float value) {
    return Change([&] {
        if (!BandValid(value, warnHigh_)) return false;
        warnLow_ = value;
        return true;
    });
}

bool FloatWarnVariable::SetWarnHigh(float value) {
    return Change([&] {
        if (!BandValid(warnLow_, value)) return false;
        warnHigh_ = value;
        return true;
    });
}

bool FloatWarnVariable::SetWarnBand(float low, float high) {
    return Change([&] {
        if (!BandValid(low, high)) return false;
        warnLow_ = low;
        warnHigh_ = high;
        return true;
    });
}

framework::EString FloatWarnVariable::Describe(uint32_t flags) const {
    if (!(flags & (framework::fmtflags::kRemoteForm | framework::fmtflags::kForcePrimary)))
        return FloatVariable::Describe(flags);
    framework::SemaphoreLock lock(Lock());
    framework::EString text = framework::FormatString("%S=%S %S %S", FormName(flags), Text(value_),
                                                      Text(warnLow_), Text(warnHigh_));
    if (flags & framework::fmtflags::kRemoteForm) return text;
    return text + framework::FormatString(" (%S to %S) %S", Text(Low()), Text(High()), Units());
}

bool FloatWarnVariable::DefinitionValid() const {
    return FloatVariable::DefinitionValid() && BandValid(warnLow_, warnHigh_);
}

void FloatWarnVariable::LoadDefinitionFields(framework::Archive& archive) {
    FloatVariable::LoadDefinitionFields(archive);
    warnLow_ = archive.ReadFloat();
    warnHigh_ = archive.ReadFloat();
}

void FloatWarnVariable::StoreValue(framework::Archive& archive) const {
    archive.WriteFloat(value_);
    archive.WriteFloat(warnLow_);
    archive.WriteFloat(warnHigh_);
}

bool FloatWarnVariable::LoadValue(framework::MemoryArchive& value, int valueBytes) {
    if (valueBytes != 12) return false;
    const float v = value.ReadFloat();
    const float low = value.ReadFloat();
    const float high = value.ReadFloat();
    if (value.HasError() || !InLimits(v) || !BandValid(low, high)) return false;
    value_ = v;
    warnLow_ = low;
    warnHigh_ = high;
    return true;
}

} // namespace settings

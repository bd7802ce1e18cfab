#include "actions/ActionPlant.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"

#include <cmath>
#include <limits>

namespace actions {

void ActionConc::Serialize(framework::Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteU16(static_cast<uint16_t>(Count()));
        archive.WriteFloat(first.fraction);
        archive.WriteU16(static_cast<uint16_t>(first.unit));
        archive.WriteU16(static_cast<uint16_t>(first.gas));
        for (const GasEntry& e : more) {
            archive.WriteFloat(e.fraction);
            archive.WriteU32(static_cast<uint32_t>(e.unit));
            archive.WriteU32(static_cast<uint32_t>(e.gas));
        }
        return;
    }
    const int count = archive.ReadU16();
    GasEntry head;
    head.fraction = archive.ReadFloat();
    head.unit = archive.ReadU16();
    head.gas = archive.ReadU16();
    if (archive.HasError()) return;
    if (count < 1 || count > 10) {
        // Not a concentration: the rest of the record cannot be trusted.
        uint8_t sink = 0;
        while (archive.ReadBytes(&sink, 1) == 1) {
        }
        return;
    }
    std::vector<GasEntry> rest;
    for (int i = 1; i < count; ++i) {
        GasEntry e;
        e.fraction = archive.ReadFloat();
        e.unit = archive.ReadI32();
        e.gas = archive.ReadI32();
        if (archive.HasError()) return;
        rest.push_back(e);
    }
    first = head;
    more = std::move(rest);
}

framework::EString EntryText(const ActionPlant& plant, const GasEntry& e, uint32_t options) {
    framework::EString out;
    const bool special = e.gas == gascode::kZero || e.gas == gascode::kNone;
    if ((options & 0x30) && !special) {
        if (options & conctext::kValue) {
            const float v = plant.ToUnit(e.gas, e.fraction, e.unit);
            out = NumberText(plant, v, e.unit, options & ~conctext::kExact);
            if ((options & conctext::kExact) && !std::isnan(v)) {
                // The fewest further decimals that read back the same
                // stored value.
                for (int d = plant.UnitDecimals(e.unit); d <= 9; ++d) {
                    const framework::EString t = framework::FormatString("%.*f", d, v);
                    if (plant.FromUnit(e.gas, framework::TextToFloat(t.c_str()), e.unit) ==
                        e.fraction) {
                        out = t;
                        break;
                    }
                }
            }
        }
        if (options & conctext::kUnit) {
            if (!out.IsEmpty()) out += ' ';
            out += plant.KnowsUnit(e.unit) ? plant.UnitName(e.unit)
                                           : framework::LookupText(ids::text::kInvalid, 0);
        }
    }
    if (options & conctext::kGas) {
        if (!out.IsEmpty()) out += ' ';
        out += plant.KnowsGas(e.gas) ? plant.GasName(e.gas)
                                     : framework::LookupText(ids::text::kInvalid, 0);
    }
    if (options & conctext::kDuringGpt) {
        if (!out.IsEmpty()) out += ' ';
        out += framework::LookupText(ids::text::kDuringGpt, 0);
    }
    return out;
}

framework::EString NumberText(const ActionPlant& plant, float v, int32_t unit, uint32_t options) {
    int decimals = static_cast<int>(options & 0x7);
    if ((options & conctext::kAutoDecimals) && !std::isnan(v)) {
        const float n = std::floor(v + 0.0005f);
        decimals = n < 10 ? 3 : n < 100 ? 2 : n < 1000 ? 1 : 0;
    } else if (options & conctext::kUnitDecimals) {
        decimals = plant.UnitDecimals(unit);
    }
    if ((options & conctext::kExact) && !std::isnan(v)) {
        // As few decimals as read back the same value, from the unit's own.
        for (int d = decimals; d <= 9; ++d) {
            const framework::EString t = framework::FormatString("%.*f", d, v);
            if (framework::TextToFloat(t.c_str()) == v || d == 9) return t;
        }
    }
    return framework::FormatString("%.*f", decimals, v);
}

// Without a gas model: names are "INVALID", conversions the identity.
framework::EString ActionPlant::UnitName(int32_t) const {
    return framework::LookupText(ids::text::kInvalid, 0);
}
int ActionPlant::UnitDecimals(int32_t) const {
    return 0;
}
framework::EString ActionPlant::GasName(int32_t) const {
    return framework::LookupText(ids::text::kInvalid, 0);
}
bool ActionPlant::KnowsUnit(int32_t) const {
    return false;
}
bool ActionPlant::KnowsGas(int32_t) const {
    return false;
}
float ActionPlant::ToUnit(int32_t, float, int32_t) const {
    return std::numeric_limits<float>::quiet_NaN();
}
float ActionPlant::FromUnit(int32_t, float value, int32_t) const {
    return value;
}
int ActionPlant::SourceForGas(int32_t) const {
    return -1;
}
bool ActionPlant::IsPermeation(int) const {
    return false;
}
ActionConc ActionPlant::SourceConc(int) const {
    return {};
}
void ActionPlant::FlowsFor(int, const ActionConc&, float, float& diluentLpm,
                           float& sourceLpm) const {
    diluentLpm = 0.0f;
    sourceLpm = 0.0f;
}
ActionConc ActionPlant::ConcentrationFrom(int, const ActionConc&, float, float) const {
    return {};
}
void ActionPlant::SelectSource(int) {}
void ActionPlant::SetCurrentSource(int) {}
void ActionPlant::CloseAllSources() {}
int ActionPlant::CurrentSource() const {
    return -1;
}
bool ActionPlant::GasAvailable(int32_t gas) const {
    return gas == gascode::kZero || SourceForGas(gas) >= 0;
}
void ActionPlant::RequestFlow(int, float) {}
void ActionPlant::FlowOff(int) {}
float ActionPlant::Capacity(int) const {
    return 0.0f;
}
float ActionPlant::MeasuredFlow(int) const {
    return 0.0f;
}
void ActionPlant::AutoZeroCheck() {}
void ActionPlant::Generate(const ActionConc&, float, int) {}
void ActionPlant::FixedDrive(float) {}
void ActionPlant::Idle() {}
float ActionPlant::DriveReading() const {
    return std::numeric_limits<float>::quiet_NaN();
}
bool ActionPlant::OzoneAdjusting() const {
    return false;
}
void ActionPlant::SetMeasuring(bool) {}
bool ActionPlant::PumpStart(const std::function<bool(int)>&) {
    return true;
}
float ActionPlant::ReportedOzonePpb() const {
    return std::numeric_limits<float>::quiet_NaN();
}
bool ActionPlant::DiagnosticActive() const {
    return false;
}

} // namespace actions

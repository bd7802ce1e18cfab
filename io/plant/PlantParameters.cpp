/*
 * Builds one fixed table of the plant's parameters and keeps a set of values that runs parallel to
 * it. The table is put together once, on first use, by the Add functions, and a parameter's place
 * in it is the index into both the number and the text storage. Callers turn a name into an index
 * with a case-insensitive search, then read, set, reset or print by that index. Setters check a
 * value against its table entry before storing it; resets copy the entry's defaults unchecked, so
 * each default must itself lie within its limits.
 */
#include "io/plant/PlantParameters.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

namespace plant {
namespace {

ParamInfo Num(std::string name, double def, double low, double high, std::string unit,
              int decimals = 3) {
    ParamInfo p;
    p.name = std::move(name);
    p.defaultValue = def;
    p.low = low;
    p.high = high;
    p.unit = std::move(unit);
    p.decimals = decimals;
    return p;
}

// The low limit and the default stay at the struct's 0, so a switch starts OFF and its range is 0
// to 1.
ParamInfo Switch(std::string name) {
    ParamInfo p;
    p.name = std::move(name);
    p.kind = ParamKind::Switch;
    p.high = 1.0;
    return p;
}

ParamInfo Text(std::string name, std::string def) {
    ParamInfo p;
    p.name = std::move(name);
    p.kind = ParamKind::Text;
    p.defaultText = std::move(def);
    return p;
}

void AddGeneral(std::vector<ParamInfo>& t) {
    t.push_back(Num("SEED", 1, 0, 2147483647, "", 0));
    t.push_back(Num("NOISE", 0, 0, 10, "", 2));
    t.push_back(Num("AMBIENT", 25.0, -10, 50, "DEGC", 1));
    t.push_back(Num("BARO", 29.92, 20, 32, "IN-HG", 2));
    t.push_back(Num("WATCHDOG", 6.0, 0, 60, "S", 1));
    t.push_back(Num("VM", 24.465, 20, 30, "L/MOL"));
    t.push_back(Num("ADC.MAINS", 60, 50, 60, "HZ", 0));
    t.push_back(Num("ADC.OFFSET", 0, -500, 500, "MV"));
    t.push_back(Num("ADC.GAIN", 0, -20, 20, "%"));
    t.push_back(Num("FB.ATTEN", 1.01, 0.5, 2, ""));
    t.push_back(Num("DAC.OFFSET", 0, -500, 500, "MV"));
    t.push_back(Num("DAC.GAIN", 0, -20, 20, "%"));
}

void AddSupplies(std::vector<ParamInfo>& t) {
    t.push_back(Num("ZA.PRESS", 30.0, 0, 100, "PSIG", 2));
    t.push_back(Num("ZA.DROP", 0.4, 0.01, 10, "PSI", 2));
    // A ceiling, not a fixed value: the model regulates to the lower of this and ZA.PRESS less 2
    // PSI, so a supply of 21 PSIG gives 19, not 20.
    t.push_back(Num("REG.PRESS", 20.0, 0, 60, "PSIG", 2));
    for (int n = 1; n <= 4; ++n) {
        t.push_back(Text("PORT" + std::to_string(n), "DECLARED"));
        t.push_back(Num("PORT" + std::to_string(n) + ".PRESS", 25.0, 0, 100, "PSIG", 2));
    }
    // The volumes below are divisors in the pressure steps, which is why their low limit is above
    // zero.
    t.push_back(Num("LEAK", 0.0, 0, 10, "SLPM", 4));
    t.push_back(Num("VOL.DIL", 15, 1, 10000, "CC", 1));
    t.push_back(Num("VOL.CAL", 3, 1, 10000, "CC", 1));
    t.push_back(Num("VOL.MAN", 30, 1, 10000, "CC", 1));
    t.push_back(Num("VOL.GPT", 50, 1, 10000, "CC", 1));
    t.push_back(Num("VOL.O3CELL", 5, 1, 10000, "CC", 1));
}

void AddMfc(std::vector<ParamInfo>& t, const std::string& m, double fs) {
    t.push_back(Num(m + ".FS", fs, 0.001, 100, "SLPM", 4));
    t.push_back(Num(m + ".TAU", 0.5, 0.01, 100, "S"));
    t.push_back(Num(m + ".GAIN", 0, -50, 50, "%"));
    t.push_back(Num(m + ".ZERO", 0, -1000, 1000, "MV", 1));
    // A set point under this share of full scale becomes zero flow: with 2 % and 10 SLPM, anything
    // below 0.2 SLPM.
    t.push_back(Num(m + ".CUTOFF", 2, 0, 50, "%", 1));
    // Below this pressure drop the deliverable flow falls in proportion, from 1.2 times full
    // scale: at 2.5 of 5 PSI a 10 SLPM controller passes at most 6.
    t.push_back(Num(m + ".DPMIN", 5, 0.1, 50, "PSI", 2));
    // Negative means not stuck. Zero is a real fault value, a controller held at no flow, so it
    // can't serve as the default.
    t.push_back(Num(m + ".STUCK", -1, -1, 100, "SLPM", 4));
}

void AddValves(std::vector<ParamInfo>& t) {
    for (const std::string& v : ValveNames()) {
        t.push_back(Num(v + ".STUCK", -1, -1, 1, "", 0));
        // The reference valve's leak has no unit because the photometer takes it as a fraction of
        // ozone getting past the scrubber, capped at 1; the cylinder valves' leaks are flows at 25
        // PSI.
        t.push_back(Num(v + ".LEAK", 0, 0, 10, v == "PHOTO_REF_VALVE" ? "" : "SLPM", 4));
    }
}

void AddOzone(std::vector<ParamInfo>& t) {
    t.push_back(Num("O3GEN.FLOW", 0.105, 0, 2, "SLPM", 4));
    // Ozone output at the DCAL drive with the lamp warm. At the default flow the cell settles at
    // 2000 / 0.105, about 19048 ppb; QK's decay is compensated in the production rate.
    t.push_back(Num("O3GEN.PCAL", 2000, 0, 100000, "PPB*SLPM", 1));
    t.push_back(Num("O3GEN.DCAL", 1212.12, 1, 5000, "MV", 2));
    // Zero selects a linear lamp curve instead of a saturating one.
    t.push_back(Num("O3GEN.DSAT", 36400, 0, 1000000, "MV", 0));
    t.push_back(Num("O3GEN.QK", 0.010, 0.0001, 1, "SLPM", 4));
    t.push_back(Num("O3GEN.REFCAL", 952.97, 0, 5000, "MV", 2));
    t.push_back(Num("O3GEN.REFDARK", 0, 0, 1000, "MV", 2));
    t.push_back(Num("O3GEN.STRIKE", 1500, 0, 5000, "MV", 0));
    t.push_back(Num("O3GEN.WARMUP", 20, 0.1, 1000, "S", 1));
    t.push_back(Num("O3GEN.OUTPUT", 100, 0, 200, "%", 1));
    t.push_back(Switch("O3GEN.FAIL"));
}

void AddPhotometer(std::vector<ParamInfo>& t) {
    t.push_back(Num("PHOTO.ALPHA", 308.0, 250, 350, "1/ATM/CM", 2));
    t.push_back(Num("PHOTO.PATH", 41.96, 1, 100, "CM", 2));
    t.push_back(Num("PHOTO.STRAY", 0.015, 0, 0.5, ""));
    t.push_back(Num("PHOTO.I0", 4000, 0, 5000, "MV", 1));
    t.push_back(Num("PHOTO.DARK", 0, 0, 1000, "MV", 1));
    t.push_back(Num("PHOTO.OUTPUT", 100, 0, 200, "%", 1));
    t.push_back(Switch("PHOTO.FAIL"));
    t.push_back(Num("PHOTO.SCRUB", 100, 0, 100, "%", 1));
    t.push_back(Num("PHOTO.FLUSH", 0.3, 0.01, 100, "S"));
    t.push_back(Num("PHOTO.DROP", 0.40, 0, 10, "IN-HG", 2));
    t.push_back(Num("PHOTO.DP", 0.02, 0, 10, "IN-HG", 2));
    t.push_back(Num("PHOTO.DPART", 0, -1000, 1000, "PPB/IN-HG", 1));
    t.push_back(Num("PUMP.FLOW", 0.80, 0, 5, "SLPM", 3));
    t.push_back(Num("PUMP.TAU", 1.5, 0.01, 100, "S"));
}

void AddThermal(std::vector<ParamInfo>& t) {
    t.push_back(Num("BOX.RISE", 3.0, -20, 50, "DEGC", 2));
    t.push_back(Num("BOX.TAU", 1200, 1, 100000, "S", 0));
    const struct {
        const char* name;
        double tau, heat, self;
    } zones[] = {{"PHLAMP", 240, 45, 8}, {"O3LAMP", 300, 40, 6}, {"PERM", 900, 40, 0}};
    for (const auto& z : zones) {
        const std::string n = z.name;
        t.push_back(Num(n + ".TAU", z.tau, 1, 100000, "S", 0));
        t.push_back(Num(n + ".HEAT", z.heat, 0, 200, "DEGC", 1));
        t.push_back(Num(n + ".SELF", z.self, 0, 100, "DEGC", 1));
        t.push_back(Switch(n + ".FAIL"));
    }
    t.push_back(Num("CELL.RISE", 2.0, -20, 50, "DEGC", 2));
}

void AddPermAndGpt(std::vector<ParamInfo>& t) {
    t.push_back(Text("PERM", "DECLARED"));
    t.push_back(Num("PERM.CARRIER", 0.105, 0, 2, "SLPM", 4));
    t.push_back(Num("PERM.TNOM", 50.0, 0, 150, "DEGC", 1));
    // Compounds per degree from PERM.TNOM: 7 % gives a factor of 1.07 at 51 DEGC and about 1.97 at
    // 60.
    t.push_back(Num("PERM.TCO", 7, 0, 50, "%/DEGC", 2));
    t.push_back(Num("GPT.K", 28, 0, 1000, "1/PPM/MIN", 2));
}

std::vector<ParamInfo> BuildTable() {
    std::vector<ParamInfo> t;
    AddGeneral(t);
    AddSupplies(t);
    AddMfc(t, "DIL1", 10.0);
    AddMfc(t, "CAL1", 0.1);
    AddValves(t);
    AddOzone(t);
    AddPhotometer(t);
    AddThermal(t);
    AddPermAndGpt(t);
    return t;
}

} // namespace

// The order matters: the physics reads leaks by position, 2 for the reference valve and 6 to 9 for
// the cylinder valves.
const std::vector<std::string>& ValveNames() {
    static const std::vector<std::string> names = {
        "VENT_VALVE",     "GPT_VALVE",    "PHOTO_REF_VALVE", "O3_GEN_VALVE",
        "OUTPUT_VALVE_B", "PERM_VALVE_1", "CYL_VALVE_1",     "CYL_VALVE_2",
        "CYL_VALVE_3",    "CYL_VALVE_4",  "PURGE_VALVE",     "INPUT_VALVE"};
    return names;
}

const std::vector<ParamInfo>& Parameters::Infos() {
    static const std::vector<ParamInfo> table = BuildTable();
    return table;
}

Parameters::Parameters() {
    // Both vectors get the full table length, so one index fits either; ResetAll writes through
    // those indexes and must come after.
    numbers_.resize(Infos().size());
    texts_.resize(Infos().size());
    ResetAll();
}

int Parameters::Find(std::string_view name) const {
    for (size_t i = 0; i < Infos().size(); ++i) {
        const std::string& n = Infos()[i].name;
        // The length test comes first so that PORT1 can't match PORT1.PRESS, and because a
        // string_view need not end in a null.
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool Parameters::SetNumber(int index, double value) {
    const ParamInfo& s = Info(index);
    // NaN has to be refused here, since both range comparisons below would be false for it and let
    // it through.
    if (s.kind == ParamKind::Text || !std::isfinite(value)) return false;
    if (value < s.low || value > s.high) return false;
    if (s.kind == ParamKind::Switch && value != 0.0 && value != 1.0) return false;
    numbers_[static_cast<size_t>(index)] = value;
    return true;
}

bool Parameters::SetText(int index, std::string_view value) {
    if (Info(index).kind != ParamKind::Text || value.size() > 200) return false;
    // The cast to unsigned keeps bytes from 0x80 up acceptable; as signed chars they would be
    // negative and count as control characters. An empty text passes.
    for (char ch : value)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return false; // one line, printable
    texts_[static_cast<size_t>(index)] = std::string(value);
    return true;
}

void Parameters::Reset(int index) {
    numbers_[static_cast<size_t>(index)] = Info(index).defaultValue;
    texts_[static_cast<size_t>(index)] = Info(index).defaultText;
}

void Parameters::ResetAll() {
    for (int i = 0; i < size(); ++i)
        Reset(i);
}

// Compares the stored value, not the printed one: AMBIENT at 25.04 shows as 25.0 DEGC yet isn't
// default.
bool Parameters::IsDefault(int index) const {
    const ParamInfo& s = Info(index);
    return s.kind == ParamKind::Text ? Text(index) == s.defaultText
                                     : Number(index) == s.defaultValue;
}

std::string Parameters::Show(int index) const {
    const ParamInfo& s = Info(index);
    if (s.kind == ParamKind::Text) return "\"" + Text(index) + "\"";
    if (s.kind == ParamKind::Switch) return Number(index) != 0.0 ? "ON" : "OFF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", s.decimals, Number(index));
    return s.unit.empty() ? std::string(buf) : std::string(buf) + " " + s.unit;
}

// An unknown name reads as 0.0 without any error, so a misspelt name looks like a parameter set to
// zero. Each call scans the table.
double Parameters::operator[](std::string_view name) const {
    const int i = Find(name);
    return i >= 0 ? Number(i) : 0.0;
}

const std::string& Parameters::TextOf(std::string_view name) const {
    // Static so that the reference returned for an unknown name outlives the call.
    static const std::string empty;
    const int i = Find(name);
    return i >= 0 ? Text(i) : empty;
}

} // namespace plant

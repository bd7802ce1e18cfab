// The sources' contents (declared by the instrument, or written in the
// parameter as "50 PPM NO, 1 PPM NO2" or "500 NGM NO2") and the gas-phase
// titration NO + O3 -> NO2 + O2.
#include "io/plant/PlantInternal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace plant {
namespace {

// Molar masses (g/mol) of the gases a permeation tube may hold.
double MolarMass(const std::string& gas) {
    static const struct {
        const char* name;
        double grams;
    } table[] = {{"NO", 30.006},  {"NO2", 46.0055}, {"SO2", 64.066}, {"H2S", 34.081},
                 {"NH3", 17.031}, {"O3", 47.998},   {"CO", 28.010},  {"CH4", 16.043}};
    for (const auto& e : table)
        if (strcasecmp(e.name, gas.c_str()) == 0) return e.grams;
    return 0.0;
}

// Parts per billion in one unit of a concentration.
double UnitPpb(const std::string& unit) {
    if (strcasecmp(unit.c_str(), "PPM") == 0) return 1000.0;
    if (strcasecmp(unit.c_str(), "PPB") == 0) return 1.0;
    if (strcasecmp(unit.c_str(), "PPT") == 0) return 0.001;
    if (unit == "%") return 1.0e7;
    return 0.0;
}

std::string Upper(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

bool ReadNumber(std::istringstream& in, double& v) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    v = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(v) && v >= 0.0;
}

} // namespace

int Model::Species(const std::string& name) {
    const std::string upper = Upper(name);
    for (size_t i = 0; i < speciesNames_.size(); ++i)
        if (speciesNames_[i] == upper) return static_cast<int>(i);
    if (speciesNames_.size() >= static_cast<size_t>(kMaxSpecies)) return -1;
    speciesNames_.push_back(upper);
    return static_cast<int>(speciesNames_.size() - 1);
}

void Model::RefreshSources() {
    for (int n = 0; n < 5; ++n) {
        const std::string& text = c_->sourceText[static_cast<size_t>(n)];
        sources_[static_cast<size_t>(n)] = n < 4 ? ParseSource(text, n) : ParsePerm(text);
    }
    oracleRead_ = true;
    lastOracleStep_ = steps_;
}

// "DECLARED": what the instrument holds; "": capped; else entries of
// "value unit gas" separated by commas. A text that does not parse caps it.
Model::Source Model::ParseSource(const std::string& text, int source) {
    Source s;
    if (strcasecmp(text.c_str(), "DECLARED") == 0) {
        const std::optional<Declared> d = oracle_ ? oracle_(source) : std::nullopt;
        if (!d || d->fractions.empty()) return s;
        std::string shown;
        for (const auto& [gas, fraction] : d->fractions) {
            const int i = Species(gas);
            if (i >= 0) s.mix.ppb[static_cast<size_t>(i)] += fraction * 1e9;
            shown += (shown.empty() ? "" : ", ") + Upper(gas);
        }
        s.capped = false;
        s.text = shown;
        return s;
    }
    std::stringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        std::istringstream in(entry);
        double value = 0.0;
        std::string unit, gas, extra;
        if (!ReadNumber(in, value) || !(in >> unit >> gas) || (in >> extra)) return Source{};
        const int i = Species(gas);
        if (UnitPpb(unit) <= 0.0 || i < 0) return Source{};
        s.mix.ppb[static_cast<size_t>(i)] += value * UnitPpb(unit);
        s.capped = false;
    }
    s.text = text;
    return s;
}

// The tube as ppb * SLPM of its gas at the nominal temperature.
Model::Source Model::ParsePerm(const std::string& text) {
    Source s;
    double ngm = 0.0, grams = 0.0;
    std::string gas;
    if (strcasecmp(text.c_str(), "DECLARED") == 0) {
        const std::optional<Declared> d = oracle_ ? oracle_(4) : std::nullopt;
        if (!d) return s;
        ngm = d->ngm;
        gas = d->gas;
        grams = d->molarMass > 0.0 ? d->molarMass : MolarMass(gas);
    } else {
        std::istringstream in(text);
        std::string unit, extra;
        if (!ReadNumber(in, ngm) || !(in >> unit >> gas) || (in >> extra) ||
            strcasecmp(unit.c_str(), "NGM") != 0)
            return s;
        grams = MolarMass(gas);
    }
    const int i = Species(gas);
    if (grams <= 0.0 || i < 0 || ngm <= 0.0) return s;
    s.mix.ppb[static_cast<size_t>(i)] = ngm * 1e-9 / grams * c_->vm * 1e9;
    s.capped = false;
    s.text = text;
    return s;
}

void GptReact(double& no, double& o3, double& no2, double k, double minutes) {
    if (no <= 0.0 || o3 <= 0.0 || minutes <= 0.0 || k <= 0.0) return;
    const double a = no / 1000.0, b = o3 / 1000.0; // ppm
    const double x = (a - b) * k * minutes;
    double bt;
    if (std::fabs(a - b) < 1e-12) {
        bt = b / (1.0 + b * k * minutes);
    } else if (x > 50.0) {
        bt = 0.0; // the ozone is used up; the excess NO remains
    } else if (x < -50.0) {
        bt = b - a; // the NO is used up
    } else {
        bt = b * (a - b) / (a * std::exp(x) - b);
    }
    const double reacted = std::clamp(b - bt, 0.0, std::min(a, b)) * 1000.0;
    no -= reacted;
    o3 -= reacted;
    no2 += reacted;
}

void Model::React(Mix& mix, double seconds, double pressurePsig) const {
    const double pressure = (pressurePsig + kAtmPsi) / kAtmPsi;
    const double k = c_->gptK * pressure * (298.15 / (tBox_ + 273.15)); // 1/ppm/min
    GptReact(mix.ppb[0], mix.ppb[2], mix.ppb[1], k, seconds / 60.0);
}

} // namespace plant

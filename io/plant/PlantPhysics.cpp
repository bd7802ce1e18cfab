// The physics of one step: heated zones, lamps, pneumatics with the flow
// controllers, the output mixture and the photometer.
#include "io/plant/PlantInternal.h"
#include "io/plant/Signals.h"

#include <algorithm>
#include <cmath>

namespace plant {
namespace {

constexpr int kSubsteps = 10;
constexpr double kSccPerSlpmS = 1000.0 / 60.0; // scc/s in one SLPM

// First-order approach of x to target with time constant tau over dt.
double Approach(double x, double target, double tau, double dt) {
    return target + (x - target) * std::exp(-dt / std::max(tau, 1e-6));
}

double Clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// Lamp output curve S(V), linear when dsat is 0.
double Saturation(double mv, double dsat) {
    return dsat > 0.0 ? 1.0 - std::exp(-mv / dsat) : mv;
}

} // namespace

void Model::Thermal(const Valves& v) {
    const Config& c = *c_;
    tBox_ = Approach(tBox_, c.ambient + c.boxRise, c.boxTau, kStepS);
    const double phLamp = phLit_ ? phDriveMv_ / 5000.0 : 0.0;
    const double o3Lamp = o3Lit_ ? o3DriveMv_ / 5000.0 : 0.0;
    auto zone = [&](double t, const Config::Zone& z, double lamp, bool heater) {
        return Approach(t, tBox_ + z.self * lamp + (heater ? z.heat : 0.0), z.tau, kStepS);
    };
    tPhLamp_ = zone(tPhLamp_, c.phLamp, phLamp, v.phHeater);
    tO3Lamp_ = zone(tO3Lamp_, c.o3Lamp, o3Lamp, v.o3Heater);
    tPerm_ = zone(tPerm_, c.perm, 0.0, v.permHeater);
    tCell_ = Approach(tCell_, tBox_ + (phLit_ ? c.cellRise : 0.0), 600.0, kStepS);
}

void Model::Lamps(const OutputImage& out) {
    const Config& c = *c_;
    // Ozone lamp: strikes at the strike voltage, goes out below 50 mV.
    o3DriveMv_ = LampDacMv(out.o3LampDac);
    if (c.o3Fail || o3DriveMv_ < 50.0) {
        o3Lit_ = false;
    } else if (!o3Lit_ && o3DriveMv_ >= c.strike) {
        o3Lit_ = true;
        o3LitS_ = 0.0;
    }
    if (o3Lit_) o3LitS_ += kStepS;
    const double w = 1.0 - 0.5 * std::exp(-o3LitS_ / c.warmup);
    const double light = o3Lit_ ? Saturation(o3DriveMv_, c.dsat) / Saturation(c.dcal, c.dsat) * w *
                                      c.o3Output / 100.0
                                : 0.0;
    // The lamp's production into its cell, in ppb * SLPM.
    o3Rate_ = c.pcal * light * (c.o3Flow + c.qk) / std::max(c.o3Flow, 1e-6);
    o3RefMv_ = c.refcal * light + c.refdark;

    // Photometer lamp: strikes at 1000 mV, goes out below 500 mV.
    phDriveMv_ = LampDacMv(out.photoLampDac);
    if (phDriveMv_ < 500.0) {
        phLit_ = false;
    } else if (!phLit_ && phDriveMv_ >= 1000.0) {
        phLit_ = true;
        phLitS_ = 0.0;
    }
    if (phLit_) phLitS_ += kStepS;
    const double wPh = 1.0 - 0.2 * std::exp(-phLitS_ / 30.0);
    lampMv_ = phLit_ && !c.phFail ? c.i0 * phDriveMv_ / 4500.0 * wPh * c.phOutput / 100.0 : 0.0;
}

void Model::Pneumatics(const Valves& v) {
    const Config& c = *c_;
    pReg_ = std::min(c.regPress, std::max(0.0, c.zaPress - 2.0));
    // The controllers follow their drive with a first-order lag.
    auto setPoint = [&](const Config::Mfc& m, int32_t counts) {
        if (m.stuck >= 0.0) return m.stuck;
        const double mv = MainDacMv(counts, c.dacOffset, c.dacGain);
        double q = mv / 5000.0 * m.fs * (1.0 + m.gain / 100.0);
        if (q < m.cutoff / 100.0 * m.fs) q = 0.0;
        return std::min(q, 1.1 * m.fs);
    };
    qDilAct_ = Approach(qDilAct_, setPoint(c.dil, dacDil_), c.dil.tau, kStepS);
    qCalAct_ = Approach(qCalAct_, setPoint(c.cal, dacCal_), c.cal.tau, kStepS);
    for (int i = 0; i < kSubsteps; ++i)
        Substep(v, kStepS / kSubsteps);
}

// One 10 ms sub-step of the headers and the manifold: each node by backward
// Euler in its own pressure, its neighbours from the previous sub-step.
void Model::Substep(const Valves& v, double dt) {
    const Config& c = *c_;
    auto delivered = [](double act, const Config::Mfc& m, double dp) {
        return std::min(act, 1.2 * m.fs * Clamp01(dp / m.dpmin));
    };
    qDil_ = delivered(qDilAct_, c.dil, pDil_ - pMan_);
    qCal_ = delivered(qCalAct_, c.cal, pCal_ - pMan_);
    const double orifice =
        (pReg_ + kAtmPsi) / (c.regPress + kAtmPsi) * Clamp01((pReg_ - pMan_) / 2.0);
    qO3_ = v.o3Gen ? c.o3Flow * orifice : 0.0;
    qPerm_ = c.permCarrier * orifice;

    // Diluent header: the supply through INPUT_VALVE, out through DIL1 and purge.
    const double gIn = v.input ? 10.0 / c.zaDrop : 0.0;
    const double purge = v.purge ? std::max(0.0, pDil_ - pCal_) * 1.0 : 0.0;
    const double kDil = kAtmPsi / c.volDil * kSccPerSlpmS * dt;
    pDil_ = (pDil_ + kDil * (gIn * c.zaPress - qDil_ - purge)) / (1.0 + kDil * gIn);
    pDil_ = std::max(pDil_, -kAtmPsi);

    // Cal-gas header: cylinders (and closed-valve leaks) and purge in, CAL1 out.
    // FIXME: the leaks of the other closed valves (vent, purge, input, GPT,
    // ozone, permeation, output B) are kept as parameters but not modelled.
    double gCal = 0.0, inCal = purge;
    std::array<double, 4> qCyl{};
    for (int n = 0; n < 4; ++n) {
        const Source& s = sources_[static_cast<size_t>(n)];
        if (s.capped || c.portPress[n] <= pCal_) continue;
        const double leak = c.valveLeak[static_cast<size_t>(6 + n)] / 25.0;
        const double g = v.cylinder[n] ? 0.5 : leak;
        gCal += g;
        inCal += g * c.portPress[n];
        qCyl[n] = g * (c.portPress[n] - pCal_);
    }
    const double kCal = kAtmPsi / c.volCal * kSccPerSlpmS * dt;
    pCal_ = (pCal_ + kCal * (inCal - qCal_)) / (1.0 + kCal * gCal);
    pCal_ = std::max(pCal_, -kAtmPsi);
    MixHeader(qCyl, purge, dt);

    // Manifold: open to the outlet unless VENT_VALVE shuts it.
    const double in = qDil_ + qCal_ + qO3_ + (v.perm ? qPerm_ : 0.0);
    if (!v.vent) {
        pMan_ = std::max(0.0, in - pumpQ_) / 50.0;
    } else {
        const double volume = c.volMan + c.volGpt + c.volO3;
        const double kMan = kAtmPsi / volume * kSccPerSlpmS * dt;
        pMan_ = (pMan_ + kMan * (in - pumpQ_)) / (1.0 + kMan * c.leak / 30.0);
        pMan_ = std::max(pMan_, -kAtmPsi);
    }
    qIn_ = in;
    GeneratorCell(dt);
}

// The cal header is well mixed: it moves towards the mixture of its inflows.
void Model::MixHeader(const std::array<double, 4>& qCyl, double purge, double dt) {
    double total = purge;
    Mix in{};
    for (int n = 0; n < 4; ++n) {
        if (qCyl[n] <= 0.0) continue;
        total += qCyl[n];
        for (int s = 0; s < kMaxSpecies; ++s)
            in.ppb[s] += qCyl[n] * sources_[static_cast<size_t>(n)].mix.ppb[s];
    }
    if (total <= 0.0) return;
    const double amount = c_->volCal * (pCal_ + kAtmPsi) / kAtmPsi; // scc
    const double f = std::exp(-total * kSccPerSlpmS * dt / std::max(amount, 1e-6));
    for (int s = 0; s < kMaxSpecies; ++s)
        cal_.ppb[s] = in.ppb[s] / total + (cal_.ppb[s] - in.ppb[s] / total) * f;
}

// The generator cell gains the lamp's production and loses it to its own
// decay and to the flow through it.
void Model::GeneratorCell(double dt) {
    const Config& c = *c_;
    const double loss = c.qk + qO3_;                                      // SLPM
    const double litres = c.volO3 / 1000.0 * (pReg_ + kAtmPsi) / kAtmPsi; // SL
    const double steady = o3Rate_ / loss;
    o3Cell_ = steady + (o3Cell_ - steady) * std::exp(-loss * dt / 60.0 / std::max(litres, 1e-9));
}

void Model::GetOutput(const Valves& v) {
    const Config& c = *c_;
    const double total = qIn_;
    outFlow_ = total;
    if (total <= 1e-9) return;
    // The source stream: the CAL1 gas and the generator's ozone, reacting in
    // the GPT chamber when it is in the path, else in the manifold.
    const double stream = qCal_ + qO3_;
    Mix mix{};
    if (stream > 1e-9) {
        for (int s = 0; s < kMaxSpecies; ++s)
            mix.ppb[s] = qCal_ * cal_.ppb[s] / stream;
        mix.ppb[2] += qO3_ * o3Cell_ / stream;
        if (v.gpt)
            React(mix, c.volGpt * (pMan_ + kAtmPsi) / kAtmPsi / (stream * kSccPerSlpmS), pMan_);
        for (int s = 0; s < kMaxSpecies; ++s)
            mix.ppb[s] *= stream / total;
    }
    // The permeation tube's gas, at the oven's temperature.
    if (v.perm && qPerm_ > 0.0) {
        const Source& tube = sources_[4];
        const double factor = std::exp(std::log(1.0 + c.permTco / 100.0) * (tPerm_ - c.permTnom));
        for (int s = 0; s < kMaxSpecies; ++s)
            mix.ppb[s] += tube.mix.ppb[s] * factor / total;
    }
    if (!v.gpt) React(mix, c.volMan * (pMan_ + kAtmPsi) / kAtmPsi / (total * kSccPerSlpmS), pMan_);
    (v.outB ? outB_ : outA_) = mix;
    // A pump drawing more than the manifold gets draws ambient zero air too.
    const double dilution = !v.vent && pumpQ_ > total ? total / pumpQ_ : 1.0;
    for (int s = 0; s < kMaxSpecies; ++s)
        sample_.ppb[s] = mix.ppb[s] * dilution;
}

void Model::GetPhotometer(const Valves& v) {
    const Config& c = *c_;
    pumpQ_ = Approach(pumpQ_, v.pump ? c.pumpFlow : 0.0, c.pumpTau, kStepS);
    // Reference phase (valve off): the scrubber removes the ozone, but for
    // what leaks past it.
    const bool measure = v.photoRef;
    const double leak = c.valveLeak[2];
    const double inlet =
        sample_.ppb[2] * (measure ? 1.0 : 1.0 - c.scrub / 100.0 * (1.0 - std::min(leak, 1.0)));
    if (pumpQ_ > 1e-4) cellO3_ = Approach(cellO3_, inlet, c.flush * 0.8 / pumpQ_, kStepS);
    const double q = pumpQ_ / 0.8;
    pCell_ = c.baro + pMan_ * 2.036 - c.drop * q * q - (measure ? 0.0 : c.dp * q * q);
    const double density = (pCell_ / 29.92) * (273.15 / (tCell_ + 273.15));
    // An apparent absorbance of DPART ppb per in-Hg of the phases' pressure
    // difference, on the instrument's own scale (308), in the measure phase:
    // what the backpressure compensation learns.
    const double apparent = measure ? c.dpart * c.dp * q * q : 0.0;
    const double absorbance = (c.alpha * cellO3_ + 308.0 * apparent) * c.path * 1e-9 * density;
    detMv_ = c.dark + lampMv_ * (c.stray + (1.0 - c.stray) * std::exp(-absorbance));
    if (!measure) holdMv_ = detMv_;
}

} // namespace plant

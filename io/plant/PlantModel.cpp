/*
 * Drives the plant model one step at a time. Configure copies the named parameters into Config,
 * ColdStart puts the state at rest, and Step decodes the outputs into actuators, advances
 * temperatures, lamps, gas flow and photometer, and encodes the result as A/D counts. The state
 * lives in members from step to step, and there is no lock here, so callers must not overlap. Step
 * returns a reference to a frame that the next Step overwrites.
 */
#include "io/plant/PlantModel.h"

#include "io/plant/PlantInternal.h"
#include "io/plant/Signals.h"

#include <cmath>
#include <cstdio>

namespace plant {
namespace {

// The values fill Mfc by position: fs, tau, gain, zero, cutoff, dpmin, stuck. They are all
// doubles, so a changed order would still compile and mix up the settings.
Model::Config::Mfc MfcOf(const Parameters& p, const std::string& m) {
    return {p[m + ".FS"],     p[m + ".TAU"],   p[m + ".GAIN"], p[m + ".ZERO"],
            p[m + ".CUTOFF"], p[m + ".DPMIN"], p[m + ".STUCK"]};
}

Model::Config::Zone ZoneOf(const Parameters& p, const std::string& z) {
    return {p[z + ".TAU"], p[z + ".HEAT"], p[z + ".SELF"], p[z + ".FAIL"] != 0.0};
}

// Fixed(1.5, 2, "PSIG") gives "1.50 PSIG"; an empty unit adds no space.
std::string Fixed(double v, int decimals, const char* unit) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f%s%s", decimals, v, unit[0] ? " " : "", unit);
    return buf;
}

// Relay-board bits and valve-board bits of the actuators.
enum RelayBit {
    // The values index OutputImage::relay directly; element 0 there is the watchdog byte that
    // Decode reads.
    kVent = 1,
    kGpt = 5,
    kPhotoRef = 6,
    kO3Valve = 7,
    kPump = 8,
    kOutB = 10,
    kPermValve = 11,
    kPermHeater = 13,
    kPhHeater = 14,
    kO3Heater = 15
};

} // namespace

// ColdStart comes last because it reads the ambient temperature, barometric pressure and seed that
// Configure stores.
Model::Model(SourceOracle oracle) : oracle_(std::move(oracle)), c_(std::make_unique<Config>()) {
    speciesNames_ = {"NO", "NO2", "O3"};
    Configure(Parameters());
    ColdStart();
}

Model::~Model() = default;

// Can run in the middle of a run: temperatures, pressures and flows are not reset here, so a
// changed parameter acts on the plant as it stands.
void Model::Configure(const Parameters& p) {
    Config& c = *c_;
    c.seed = p["SEED"];
    c.noise = p["NOISE"];
    c.ambient = p["AMBIENT"];
    c.baro = p["BARO"];
    c.watchdogS = p["WATCHDOG"];
    c.vm = p["VM"];
    c.adcMains = p["ADC.MAINS"];
    c.adcOffset = p["ADC.OFFSET"];
    c.adcGain = p["ADC.GAIN"];
    c.fbAtten = p["FB.ATTEN"];
    c.dacOffset = p["DAC.OFFSET"];
    c.dacGain = p["DAC.GAIN"];
    c.zaPress = p["ZA.PRESS"];
    c.zaDrop = p["ZA.DROP"];
    c.regPress = p["REG.PRESS"];
    c.leak = p["LEAK"];
    for (int n = 0; n < 4; ++n) {
        c.portPress[n] = p["PORT" + std::to_string(n + 1) + ".PRESS"];
        c.sourceText[n] = p.TextOf("PORT" + std::to_string(n + 1));
    }
    c.sourceText[4] = p.TextOf("PERM");
    c.volDil = p["VOL.DIL"];
    c.volCal = p["VOL.CAL"];
    c.volMan = p["VOL.MAN"];
    c.volGpt = p["VOL.GPT"];
    c.volO3 = p["VOL.O3CELL"];
    c.dil = MfcOf(p, "DIL1");
    c.cal = MfcOf(p, "CAL1");
    // Emptied first, since this runs again at each change and push_back would otherwise lengthen
    // the lists. Their order is that of ValveNames(), and Decode picks entries by that position.
    c.valveStuck.clear();
    c.valveLeak.clear();
    for (const std::string& v : ValveNames()) {
        c.valveStuck.push_back(p[v + ".STUCK"]);
        c.valveLeak.push_back(p[v + ".LEAK"]);
    }
    c.o3Flow = p["O3GEN.FLOW"];
    c.pcal = p["O3GEN.PCAL"];
    c.dcal = p["O3GEN.DCAL"];
    c.dsat = p["O3GEN.DSAT"];
    c.qk = p["O3GEN.QK"];
    c.refcal = p["O3GEN.REFCAL"];
    c.refdark = p["O3GEN.REFDARK"];
    c.strike = p["O3GEN.STRIKE"];
    c.warmup = p["O3GEN.WARMUP"];
    c.o3Output = p["O3GEN.OUTPUT"];
    c.o3Fail = p["O3GEN.FAIL"] != 0.0;
    c.alpha = p["PHOTO.ALPHA"];
    c.path = p["PHOTO.PATH"];
    c.stray = p["PHOTO.STRAY"];
    c.i0 = p["PHOTO.I0"];
    c.dark = p["PHOTO.DARK"];
    c.phOutput = p["PHOTO.OUTPUT"];
    c.phFail = p["PHOTO.FAIL"] != 0.0;
    c.scrub = p["PHOTO.SCRUB"];
    c.flush = p["PHOTO.FLUSH"];
    c.drop = p["PHOTO.DROP"];
    c.dp = p["PHOTO.DP"];
    c.dpart = p["PHOTO.DPART"];
    c.pumpFlow = p["PUMP.FLOW"];
    c.pumpTau = p["PUMP.TAU"];
    c.boxRise = p["BOX.RISE"];
    c.boxTau = p["BOX.TAU"];
    c.cellRise = p["CELL.RISE"];
    c.phLamp = ZoneOf(p, "PHLAMP");
    c.o3Lamp = ZoneOf(p, "O3LAMP");
    c.perm = ZoneOf(p, "PERM");
    c.permCarrier = p["PERM.CARRIER"];
    c.permTnom = p["PERM.TNOM"];
    c.permTco = p["PERM.TCO"];
    c.gptK = p["GPT.K"];
    // While this is false, Step refreshes the sources without waiting for the interval.
    oracleRead_ = false;
    RefreshSources();
}

// Puts temperatures at ambient, flows at zero and lamps out. The configuration is kept.
void Model::ColdStart() {
    const double t = c_->ambient;
    tBox_ = tPhLamp_ = tO3Lamp_ = tPerm_ = tCell_ = t;
    pDil_ = pCal_ = pMan_ = pReg_ = 0.0;
    qDilAct_ = qCalAct_ = qDil_ = qCal_ = qO3_ = qPerm_ = qIn_ = 0.0;
    cal_ = Mix{};
    o3Cell_ = 0.0;
    outA_ = outB_ = sample_ = Mix{};
    outFlow_ = 0.0;
    o3Lit_ = phLit_ = false;
    o3LitS_ = phLitS_ = o3DriveMv_ = phDriveMv_ = 0.0;
    o3Rate_ = o3RefMv_ = lampMv_ = 0.0;
    pumpQ_ = cellO3_ = detMv_ = holdMv_ = 0.0;
    // The supply and manifold pressures are gauge values and start at 0; the cell starts at the
    // barometric pressure.
    pCell_ = c_->baro;
    lastWatchdog_ = {};
    // Makes both boards look long silent, so with a watchdog time set they count as dropped until
    // their watchdog byte changes.
    watchdogAgeS_ = {1e9, 1e9};
    live_ = {};
    // The same seed gives the same series of noise draws after each cold start.
    rng_.seed(static_cast<uint64_t>(c_->seed));
    steps_ = 0;
    // Goes back together with steps_, because Step subtracts the two and an older, larger value
    // would spoil the difference.
    lastOracleStep_ = 0;
}

const InputFrame& Model::Step(const OutputImage& out) {
    // Declared sources follow the instrument's definitions once a second.
    if (oracle_ && (!oracleRead_ || steps_ - lastOracleStep_ >= 10)) RefreshSources();
    // Comes first, as the calls below act on these valves and not on the raw outputs.
    const Valves v = Decode(out);
    dacDil_ = out.mainDac[0];
    dacCal_ = out.mainDac[1];
    Thermal(v);
    Lamps(out);
    Pneumatics(v);
    GetOutput(v);
    GetPhotometer(v);
    // Last, so that the counts show the state the calls above have just reached.
    Encode(out);
    ++steps_;
    return frame_;
}

// Must run once per step, because it adds a step to the age of each board's watchdog. A change of
// the byte sets the age to 0. With WATCHDOG at 0.35 and steps of 0.1 s, a board is live at the
// change and for three more steps (0.1, 0.2, 0.3) and drops at the fourth (0.4).
Model::Valves Model::Decode(const OutputImage& out) {
    const uint8_t wd[2] = {out.relay[0], out.valve[0]};
    for (int b = 0; b < 2; ++b) {
        if (wd[b] != lastWatchdog_[b]) {
            watchdogAgeS_[b] = 0.0;
            lastWatchdog_[b] = wd[b];
        } else {
            watchdogAgeS_[b] += kStepS;
        }
        // A watchdog time of 0 or less turns the check off and keeps both boards live.
        live_[b] = c_->watchdogS <= 0.0 || watchdogAgeS_[b] < c_->watchdogS;
    }
    // Relay board: energised at a raw 0; valve board: at a raw 1.
    auto relay = [&](int bit) { return live_[0] && out.relay[bit] == 0; };
    auto valve = [&](int bit) { return live_[1] && out.valve[bit] != 0; };
    // A negative setting follows the command, one above 0.5 holds the valve on, and 0 to 0.5 holds
    // it off. It is applied after the live check, so a valve stuck on stays on even when its board
    // has dropped.
    auto stuck = [&](int index, bool state) {
        const double s = c_->valveStuck[static_cast<size_t>(index)];
        return s < 0.0 ? state : s > 0.5;
    };
    Valves v{};
    v.vent = stuck(0, relay(kVent));
    v.gpt = stuck(1, relay(kGpt));
    v.photoRef = stuck(2, relay(kPhotoRef));
    v.o3Gen = stuck(3, relay(kO3Valve));
    v.outB = stuck(4, relay(kOutB));
    v.perm = stuck(5, relay(kPermValve));
    // Cylinder n takes valve bit n + 1 and stuck entry n + 6, so the fourth has bit 4 and entry 9.
    for (int n = 0; n < 4; ++n)
        v.cylinder[n] = stuck(6 + n, valve(1 + n));
    v.purge = stuck(10, valve(5));
    v.input = stuck(11, valve(6));
    // The pump and the heaters have no stuck setting; a heater's FAIL parameter keeps it off
    // whatever the relay does.
    v.pump = relay(kPump);
    v.permHeater = relay(kPermHeater) && !c_->perm.fail;
    v.phHeater = relay(kPhHeater) && !c_->phLamp.fail;
    v.o3Heater = relay(kO3Heater) && !c_->o3Lamp.fail;
    return v;
}

// Gives a normal draw with the stated rms, scaled by NOISE. The shift keeps 53 bits, as many as a
// double holds, and the added 1 keeps u1 above 0, where the logarithm would be infinite. With
// NOISE at 0 the two numbers are still drawn, so the generator advances alike.
double Model::Noise(double rms) {
    // Box-Muller over the standard engine: the same draws on every library.
    const double u1 = (static_cast<double>(rng_() >> 11) + 1.0) * 0x1.0p-53;
    const double u2 = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
    const double n = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    return c_->noise * rms * n;
}

void Model::Encode(const OutputImage& out) {
    const AdcModel adc{c_->adcMains, c_->adcOffset, c_->adcGain};
    // Channels without a put below, such as 4 and 6, stay marked absent; whoever takes the frame
    // has to look at present before counts.
    frame_.present.fill(false);
    auto put = [&](int ch, double mv) {
        frame_.counts[static_cast<size_t>(ch)] = AdcCounts(mv, adc);
        frame_.present[static_cast<size_t>(ch)] = true;
    };
    // Every channel draws its noise, used or not, so runs stay aligned.
    put(0, detMv_ + Noise(0.15));
    // The order of these calls fixes which draw a channel gets. A new noisy channel in between
    // would change the noise of those after it for the same seed.
    put(1, o3RefMv_ + Noise(0.5));
    put(2, PressureMv(pDil_, 105.55556) + Noise(2.0));
    put(3, PressureMv(pCal_, 105.55556) + Noise(2.0));
    put(5, PressureMv(pReg_, 105.55556) + Noise(2.0));
    put(9, 4096.0);
    put(10, PhotoFlowMv(pumpQ_) + Noise(2.0));
    put(11, PressureMv(pCell_, 31.666666) + Noise(2.0));
    // Full scale is 5000 mV: a flow of half fs gives 2500 mV, plus the zero offset and noise.
    put(12, 5000.0 * qDil_ / c_->dil.fs + c_->dil.zero + Noise(2.0));
    put(13, 5000.0 * qCal_ / c_->cal.fs + c_->cal.zero + Noise(2.0));
    put(15, 0.0);
    // The position sets the channel: box 16, cell 17, photometer lamp 18, ozone lamp 19,
    // permeation oven 20.
    const double temps[5] = {tBox_, tCell_, tPhLamp_, tO3Lamp_, tPerm_};
    for (int i = 0; i < 5; ++i)
        put(16 + i, TemperatureMv(temps[i]) + Noise(1.0));
    // Reads the four main DAC outputs back on channels 24 to 27, divided by the attenuation.
    // FB.ATTEN must not be 0.
    for (int i = 0; i < 4; ++i)
        put(24 + i, MainDacMv(out.mainDac[i], c_->dacOffset, c_->dacGain) / c_->fbAtten);
    put(28, holdMv_ + Noise(0.15));
}

// Hands over names and finished text one by one. Plant::Print calls this with its mutex held, so
// fn must not call anything that locks the plant again.
void Model::ForEachState(
    const std::function<void(const std::string&, const std::string&)>& fn) const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f S", TimeS());
    fn("TIME", buf);
    fn("STEPS", std::to_string(steps_));
    for (int port = 0; port < 2; ++port) {
        const Mix& m = port == 0 ? outA_ : outB_;
        for (size_t s = 0; s < speciesNames_.size(); ++s)
            fn(std::string(port == 0 ? "OUT.A." : "OUT.B.") + speciesNames_[s],
               Fixed(m.ppb[s], 1, "PPB"));
    }
    fn("OUT.FLOW", Fixed(outFlow_, 4, "SLPM"));
    fn("DIL1.FLOW", Fixed(qDil_, 4, "SLPM"));
    fn("CAL1.FLOW", Fixed(qCal_, 4, "SLPM"));
    fn("P.DIL", Fixed(pDil_, 2, "PSIG"));
    fn("P.CAL", Fixed(pCal_, 2, "PSIG"));
    fn("P.REG", Fixed(pReg_, 2, "PSIG"));
    fn("P.MAN", Fixed(pMan_, 2, "PSIG"));
    fn("T.BOX", Fixed(tBox_, 2, "DEGC"));
    fn("T.PHLAMP", Fixed(tPhLamp_, 2, "DEGC"));
    fn("T.O3LAMP", Fixed(tO3Lamp_, 2, "DEGC"));
    fn("T.PERM", Fixed(tPerm_, 2, "DEGC"));
    fn("T.CELL", Fixed(tCell_, 2, "DEGC"));
    fn("O3GEN.LIT", o3Lit_ ? "ON" : "OFF");
    fn("O3GEN.RATE", Fixed(o3Rate_, 1, "PPB*SLPM"));
    fn("PHOTO.LIT", phLit_ ? "ON" : "OFF");
    fn("PHOTO.CELL.O3", Fixed(cellO3_, 1, "PPB"));
    fn("PUMP.Q", Fixed(pumpQ_, 4, "SLPM"));
    // The state found by the last Decode, not a fresh look at the boards.
    fn("BOARD.RELAY", live_[0] ? "LIVE" : "DROPPED");
    fn("BOARD.VALVE", live_[1] ? "LIVE" : "DROPPED");
    for (int n = 0; n < 5; ++n) {
        // Entries 0 to 3 are the ports and entry 4 is PERM, the same order as Config::sourceText.
        // A capped source prints as empty quotes.
        const Source& s = sources_[static_cast<size_t>(n)];
        fn(n < 4 ? "PORT" + std::to_string(n + 1) + ".NOW" : std::string("PERM.NOW"),
           "\"" + (s.capped ? std::string() : s.text) + "\"");
    }
}

} // namespace plant

// The plant's signal encoding: the A/D transfer function of the main board
// and the inverses of the instrument's own conversions (pressure scales,
// the temperature polynomial, the photometer flow table), and the D/A
// decoding of the output boards.
#pragma once

#include <cstdint>

namespace plant {

struct AdcModel {
    double mainsHz = 60.0;
    double offsetMv = 0.0;
    double gainPct = 0.0;
};

// Counts of the main board's A/D for a voltage, clamped to -2 % .. 102 % of
// full scale (0 .. 5000 mV).
int32_t AdcCounts(double mv, const AdcModel& adc);

// Main-board D/A: counts to mV on the 5 V range, with the hardware errors.
double MainDacMv(int32_t counts, double offsetMv, double gainPct);
// Lamp-drive D/A: counts to mV.
double LampDacMv(int32_t counts);

// Pressure sensors: (250 mV, 0) to (5000 mV, full) with full in the unit.
double PressureMv(double value, double fullScale);
// The temperature polynomial's inverse, mV for degrees C (Newton).
double TemperatureMv(double degC);
// The photometer flow table's inverse, mV for SLPM.
double PhotoFlowMv(double slpm);

} // namespace plant

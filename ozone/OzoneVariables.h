// The setup variables of the ozone generator and the photometer, by ID, and
// readers that fall back to the default when a variable is missing.
#pragma once

#include "settings/VariableIds.h"

#include <cstdint>

namespace ozone {

namespace v = settings::varid;
// Each constant is a compile-time copy of an ID in settings::varid, so a number changed there is
// followed here at the next build, with no second list to edit. The shared type says nothing of
// the kind of value behind an ID: the compiler accepts an enum variable's ID passed to FloatVar.
constexpr uint16_t kVarFactoryOpt = v::kFactoryOpt;
constexpr uint16_t kVarO3MinConc = v::kO3MinConc;
constexpr uint16_t kVarO3DefDrive = v::kO3DefDrive;
constexpr uint16_t kVarO3GenFlow = v::kO3GenFlow;
constexpr uint16_t kVarO3GenMode = v::kO3GenMode;
constexpr uint16_t kVarCacheResol = v::kCacheResol;
constexpr uint16_t kVarDriveStabil = v::kDriveStabil;
// These five and the five kVarBench constants below have the same suffixes and type, so a wrong
// prefix still compiles and picks the other set.
constexpr uint16_t kVarRefDelay = v::kRefDelay;
constexpr uint16_t kVarRefFreq = v::kRefFreq;
constexpr uint16_t kVarRefFsize = v::kRefFsize;
constexpr uint16_t kVarRefInteg = v::kRefInteg;
constexpr uint16_t kVarRefDeriv = v::kRefDeriv;
constexpr uint16_t kVarBenchDelay = v::kBenchDelay;
constexpr uint16_t kVarBenchFreq = v::kBenchFreq;
constexpr uint16_t kVarBenchFsize = v::kBenchFsize;
constexpr uint16_t kVarBenchInteg = v::kBenchInteg;
constexpr uint16_t kVarBenchDeriv = v::kBenchDeriv;
constexpr uint16_t kVarTargetFlow = v::kTargetFlow;
constexpr uint16_t kVarO3Dwell = v::kO3Dwell;
constexpr uint16_t kVarO3Sample = v::kO3Sample;
constexpr uint16_t kVarDarkOffset = v::kDarkOffset;
constexpr uint16_t kVarFiltSize = v::kFiltSize;
constexpr uint16_t kVarFiltAsize = v::kFiltAsize;
constexpr uint16_t kVarFiltDelta = v::kFiltDelta;
constexpr uint16_t kVarFiltPct = v::kFiltPct;
constexpr uint16_t kVarFiltDelay = v::kFiltDelay;
constexpr uint16_t kVarFiltAdapt = v::kFiltAdapt;
constexpr uint16_t kVarPdeltaGain = v::kPdeltaGain;
constexpr uint16_t kVarPdeltaCalDur = v::kPdeltaCalDur;
constexpr uint16_t kVarO3SlopeConst = v::kO3SlopeConst;
constexpr uint16_t kVarO3Slope = v::kO3Slope;
constexpr uint16_t kVarO3Offset = v::kO3Offset;
constexpr uint16_t kVarO3BcalSet = v::kO3BcalSet;
constexpr uint16_t kVarO3PumpStartup = v::kO3PumpStartup;
constexpr uint16_t kVarO3PumpMinFlow = v::kO3PumpMinFlow;
constexpr uint16_t kVarO3PumpTimeout = v::kO3PumpTimeout;
constexpr uint16_t kVarO3PumpPulse = v::kO3PumpPulse;
constexpr uint16_t kVarPhotoFlowSlope = v::kPhotoFlowSlope;
constexpr uint16_t kVarPhotoLampPower = v::kPhotoLampPower;
constexpr uint16_t kVarLampPwrEnable = v::kLampPwrEnable;
constexpr uint16_t kVarLampPwrPeriod = v::kLampPwrPeriod;
constexpr uint16_t kVarLampOffDelay = v::kLampOffDelay;
constexpr uint16_t kVarDetValidDelay = v::kDetValidDelay;
constexpr uint16_t kVarRefSdevLimit = v::kRefSdevLimit;
constexpr uint16_t kVarPathLength = v::kPathLength;
constexpr uint16_t kVarConvTime = v::kConvTime;
constexpr uint16_t kVarPhotoZero = v::kPhotoZero;
constexpr uint16_t kVarActZero = v::kActZero;
constexpr uint16_t kVarPhotoSpan = v::kPhotoSpan;
constexpr uint16_t kVarActSpan = v::kActSpan;
constexpr uint16_t kVarBcalCode = v::kBcalCode;

// The value, or `fallback` when the variable is missing.
float FloatVar(uint16_t id, float fallback);
// Both parameters are integers, so swapped arguments can compile unnoticed. The fallback comes
// back as an ordinary value; a caller that must tell a missing variable from a stored one needs a
// fallback the variable cannot hold.
int32_t IntVar(uint16_t id, int32_t fallback);
// Either result may be a stored setting, so it cannot show whether the variable exists. Pass the
// behaviour wanted without it.
bool BoolVar(uint16_t id, bool fallback);
// Compare the result with choice IDs, not with positions in the list of choices. The fallback must
// be such an ID too, or a value the caller handles separately.
int EnumVar(uint16_t id, int fallback); // the selected choice's ID
// Stores a value within the variable's range; false when refused.
bool SetFloatVar(uint16_t id, float value);
// The variable's range; false when missing.
bool FloatRange(uint16_t id, float& low, float& high);

} // namespace ozone

// The flow controllers' front-panel operations: the FLOW menu (the default
// total flow and the controllers' status), the property lists "MFC
// CONFIGURATION" and "MFC PROPERTIES", the drive/flow table editor, and the
// ozone generator's calibration points ("GEN CAL POINT PROPERTIES"). Every
// edit holds "MFCM" and stores the properties with the storing message.
#pragma once

#include "io/Forward.h"

#include <cstdint>
#include <functional>

namespace flow {

class MFController;

struct FlowMenuHooks {
    // FACTORY_OPT now (FLOW CORRECTION is offered with bit 6).
    std::function<int32_t()> factoryOptions;
};
// Attaches TARG and STAT, the handlers of both property lists (with one
// entry per controller in "MFC CONFIGURATION") and the calibration-point
// editor.
void AttachFlowMenus(FlowMenuHooks hooks);

// Option bit of "MFC CONFIGURATION": the period, dwell and limit lines are
// offered (while automatic calibration is enabled).
constexpr uint32_t kShowAutoCalSettings = 0x80;
// Runs "MFC CONFIGURATION" (the diagnostics' MFC entry).
bool RunMfcConfiguration(uint32_t options);
// Runs "MFC PROPERTIES" of one controller.
bool RunMfcProperties(MFController& controller);
// The table editor on a copy of the controller's table, the drive and valve
// on their override banks meanwhile. True when a changed table was saved.
bool EditControllerTable(MFController& controller);
// "GEN CAL POINT PROPERTIES" of one point.
bool EditCalPoint(io::CalPoint& point);

} // namespace flow

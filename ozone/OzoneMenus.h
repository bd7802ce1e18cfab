// The ozone generator's and the photometer's front-panel operations besides
// the calibration runs (DARK and CAL, attached when the tasks start): the
// items of "O3 GAS CONFIG" (MODE, ADJ), "O3 GEN CALIBRATION" (PNTS),
// "O3 PHOTOMETER CONFIG" (BCAL) and "O3 PHOTOMETER BENCH CAL" (EDIT), and
// the visibility of the items that need the ozone hardware.
#pragma once

#include <functional>

namespace ozone {

struct OzoneMenuHooks {
    // Whether an entered code opens the bench calibration. Empty: no code
    // is accepted.
    std::function<bool(int code)> benchCode;
};
void AttachOzoneMenus(OzoneMenuHooks hooks);

// "STEP SUPPRESSION PROPERTIES" (attached with the menus above), run by the
// diagnostic test STEPSUPP; a change is applied and stored at once in
// "CONFIG/N480 STEP-4". True when a setting changed.
void AttachStepSuppressionMenu();
bool RunStepSuppressionMenu();

} // namespace ozone

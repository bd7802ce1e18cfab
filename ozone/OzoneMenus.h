// The ozone generator's and the photometer's front-panel operations besides
// DARK (attached when the photometer starts): the items of "O3 GAS CONFIG"
// (MODE, ADJ), "O3 GEN CALIBRATION" (PNTS), "O3 PHOTOMETER CONFIG" (BCAL,
// behind the bench-calibration code BCAL_CODE) and "O3 PHOTOMETER BENCH
// CAL" (EDIT, and CAL: the bench calibration), and the visibility of the
// items that need the ozone hardware.
#pragma once

#include <functional>

namespace ozone {

struct OzoneMenuHooks {
    // The bench calibration's ozone: submitted without waiting, at the
    // default flow with the target in PPB; `generate` false leaves the
    // generator idle (the ozone comes from an external source). Empty:
    // nothing is submitted.
    std::function<void(float targetPpb, bool generate)> benchOzone;
};
void AttachOzoneMenus(OzoneMenuHooks hooks);

// "STEP SUPPRESSION PROPERTIES" (attached with the menus above), run by the
// diagnostic test STEPSUPP; a change is applied and stored at once in
// "CONFIG/N480 STEP-4". True when a setting changed.
void AttachStepSuppressionMenu();
bool RunStepSuppressionMenu();

// CAL of "O3 PHOTOMETER BENCH CAL": the "BENCH CAL" choice, the ozone, the
// mode "BCAL ..." (104), then ZERO or SPAN takes a point until EXIT; an
// out-of-range result shows "INVALID CONCENTRATION" and changes nothing.
void BenchCalibration();

} // namespace ozone

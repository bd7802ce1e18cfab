// The ozone generator's and the photometer's front-panel operations: the
// items of "O3 GAS CONFIG" (MODE, ADJ), "O3 GEN CALIBRATION" (CAL, PNTS),
// "O3 PHOTOMETER CONFIG" (BCAL, DARK) and "O3 PHOTOMETER BENCH CAL" (EDIT),
// and the visibility of the items that need the ozone hardware.
#pragma once

#include <functional>

namespace ozone {

struct OzoneMenuHooks {
    // A manual zero-air action (generator in CNST at `driveMv`), submitted
    // without waiting; `measure` sets its photometer-measuring flag.
    std::function<void(float diluentLpm, float driveMv, bool measure)> submitManual;
    // Standby when gas flows.
    std::function<void()> standby;
    // Whether an entered code opens the bench calibration. Empty: no code
    // is accepted.
    std::function<bool(int code)> benchCode;
};
void AttachOzoneMenus(OzoneMenuHooks hooks);

} // namespace ozone

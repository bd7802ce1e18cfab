// The one CPU board device of the run: created by the boot, reached by every
// module through this accessor.
#pragma once

#include "framework/ModuleSlot.h"
#include "io/board/EPC_Device.h"

namespace io {

namespace board {

// CPU type 1 makes an AR-B1320 board, anything else the generic board.
// `owner` keeps it, replacing (and destroying) a board it held before, and
// installs it in BoardSlot(). Returns the new board.
EPC_Device* CreateBoardDevice(framework::ModuleOwner<EPC_Device>& owner, int cpuType,
                              uint32_t options, float value = 100.0f, BoardHooks hooks = {});
// The board, or null before creation and once its owner has let it go.
framework::ModuleSlot<EPC_Device>& BoardSlot();
EPC_Device* Board();

// Clears the storages named by `flags` (storage::resetflag: "DATA",
// "CONFIG", erase instead of invalidate), then the board restarts the
// instrument with `exitCode`. Without a board only the storage is cleared.
void ResetStorage(uint32_t flags, int exitCode);

} // namespace board

} // namespace io

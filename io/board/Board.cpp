/*
 * Picks the board class for the CPU type, holds the slot through which the board is reached, and
 * couples clearing the storage with a restart.
 */
#include "io/board/Board.h"

#include "storage/FactoryConfig.h"
#include "storage/StorageModule.h"

#include <memory>

namespace io {

namespace board {
namespace {

constinit framework::ModuleSlot<EPC_Device> gSlot;

} // namespace

EPC_Device* CreateBoardDevice(framework::ModuleOwner<EPC_Device>& owner, int cpuType,
                              uint32_t options, float value, BoardHooks hooks) {
    if (cpuType == 1) return &owner.Create<AppEARB1320_PC_Device>(options, value, std::move(hooks));
    return &owner.Create<AppEPC_Device>(options, value, std::move(hooks));
}

framework::ModuleSlot<EPC_Device>& BoardSlot() {
    return gSlot;
}

EPC_Device* Board() {
    return gSlot.Get();
}

void ResetStorage(uint32_t flags, int exitCode) {
    // The storage goes first, because the board's Reset asks for the end of the run; a null file
    // system skips only this half.
    if (storage::FileSystem* fs = storage::FileSystemInstance()) storage::ResetStorage(*fs, flags);
    if (EPC_Device* b = Board()) b->Reset(exitCode);
}

} // namespace board

} // namespace io

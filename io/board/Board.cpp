#include "io/board/Board.h"

#include "storage/FactoryConfig.h"
#include "storage/StorageModule.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace board {
namespace {

std::mutex gOwnerMutex;
std::unique_ptr<EPC_Device> gOwner;
std::atomic<EPC_Device*> gBoard{nullptr};

} // namespace

EPC_Device* CreateBoardDevice(int cpuType, uint32_t options, float value, BoardHooks hooks) {
    std::unique_ptr<EPC_Device> made;
    if (cpuType == 1)
        made = std::make_unique<AppEARB1320_PC_Device>(options, value, std::move(hooks));
    else
        made = std::make_unique<AppEPC_Device>(options, value, std::move(hooks));
    std::lock_guard<std::mutex> lock(gOwnerMutex);
    gBoard.store(made.get());
    gOwner = std::move(made);
    return gOwner.get();
}

EPC_Device* Board() {
    return gBoard.load();
}

void DestroyBoardDevice() {
    std::lock_guard<std::mutex> lock(gOwnerMutex);
    gBoard.store(nullptr);
    gOwner.reset();
}

void ResetStorage(uint32_t flags, int exitCode) {
    if (FileSystem* fs = storage::FileSystemInstance()) storage::ResetStorage(*fs, flags);
    if (EPC_Device* b = Board()) b->Reset(exitCode);
}

} // namespace board

/*
 * Builds the configuration description and keeps it in one global list guarded by gMutex. The
 * hooks are installed before the build, so they are in place while the lines are made, and the
 * finished list is swapped in under the lock.
 */
#include "remote/families/ConfigDescription.h"

#include "framework/Boot.h"
#include "framework/DateTime.h"
#include "framework/NamedObjectList.h"
#include "remote/InstrumentSettings.h"
#include "settings/ReplyPrefix.h"
#include "storage/ConfigDesc.h"
#include "storage/FactoryConfig.h"

#include <memory>
#include <mutex>

namespace remote {

namespace {

std::mutex gMutex;
std::unique_ptr<NamedObjectList> gList;

void InstallHooks(FileSystem* fs) {
    storage::ConfigDescHooks& hooks = storage::ConfigDescHookTable();
    hooks.serialNumber = [] { return SerialNumber(); };
    hooks.cpuType = [] { return boot::Options().cpuType; };
    hooks.replyPrefix = [](char letter) { return settings::ReplyPrefix(letter); };
    // The hook keeps the pointer, so the file system must stay valid until the hooks are replaced
    // or removed.
    if (fs)
        hooks.factoryDate = [fs](DateTime& date) { return storage::FactorySaveDate(*fs, date); };
    else
        hooks.factoryDate = nullptr;
}

} // namespace

int InitConfigDescription(FileSystem* fs) {
    InstallHooks(fs);
    auto list = std::make_unique<NamedObjectList>();
    storage::BuildConfigDescList(*list);
    const int lines = list->Count();
    std::lock_guard lock(gMutex);
    gList = std::move(list);
    return lines;
}

const NamedObjectList* ConfigDescription() {
    std::lock_guard lock(gMutex);
    // The lock covers only the fetch: the pointer dangles after the next InitConfigDescription or
    // ShutdownConfigDescription.
    return gList.get();
}

void ShutdownConfigDescription() {
    std::lock_guard lock(gMutex);
    gList.reset();
    storage::ConfigDescHookTable() = storage::ConfigDescHooks();
}

} // namespace remote

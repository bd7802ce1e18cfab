/*
 * Builds the list of configuration lines and publishes it through one module slot.
 * InitConfigDescription first fills the hook table with the instrument's data sources, then builds
 * the list and hands it to the owner. Readers find the list through gSlot alone, so the owner has
 * to be one that publishes there. Shutdown takes the list away before it clears the hooks.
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

namespace remote {

namespace {

constinit framework::ModuleSlot<framework::NamedObjectList> gSlot;

void InstallHooks(storage::FileSystem* fs) {
    storage::ConfigDescHooks& hooks = storage::ConfigDescHookTable();
    hooks.serialNumber = [] { return SerialNumber(); };
    hooks.cpuType = [] { return framework::boot::Options().cpuType; };
    hooks.replyPrefix = [](char letter) { return settings::ReplyPrefix(letter); };
    // The hook keeps the bare pointer, so the file system must live until the hooks are replaced
    // or cleared.
    if (fs)
        hooks.factoryDate = [fs](framework::DateTime& date) {
            return storage::FactorySaveDate(*fs, date);
        };
    else
        hooks.factoryDate = nullptr;
}

} // namespace

int InitConfigDescription(framework::ModuleOwner<framework::NamedObjectList>& owner,
                          storage::FileSystem* fs) {
    InstallHooks(fs);
    auto list = std::make_unique<framework::NamedObjectList>();
    storage::BuildConfigDescList(*list);
    // Counted before the move, which leaves the local pointer null.
    const int lines = list->Count();
    owner.Install(std::move(list));
    return lines;
}

framework::ModuleSlot<framework::NamedObjectList>& ConfigDescriptionSlot() {
    return gSlot;
}

const framework::NamedObjectList* ConfigDescription() {
    return gSlot.Get();
}

void ShutdownConfigDescription(framework::ModuleOwner<framework::NamedObjectList>& owner) {
    owner.Reset();
    storage::ConfigDescHookTable() = storage::ConfigDescHooks();
}

} // namespace remote

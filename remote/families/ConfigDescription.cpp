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

constinit ModuleSlot<NamedObjectList> gSlot;

void InstallHooks(FileSystem* fs) {
    storage::ConfigDescHooks& hooks = storage::ConfigDescHookTable();
    hooks.serialNumber = [] { return SerialNumber(); };
    hooks.cpuType = [] { return boot::Options().cpuType; };
    hooks.replyPrefix = [](char letter) { return settings::ReplyPrefix(letter); };
    if (fs)
        hooks.factoryDate = [fs](DateTime& date) { return storage::FactorySaveDate(*fs, date); };
    else
        hooks.factoryDate = nullptr;
}

} // namespace

int InitConfigDescription(ModuleOwner<NamedObjectList>& owner, FileSystem* fs) {
    InstallHooks(fs);
    auto list = std::make_unique<NamedObjectList>();
    storage::BuildConfigDescList(*list);
    const int lines = list->Count();
    owner.Install(std::move(list));
    return lines;
}

ModuleSlot<NamedObjectList>& ConfigDescriptionSlot() {
    return gSlot;
}

const NamedObjectList* ConfigDescription() {
    return gSlot.Get();
}

void ShutdownConfigDescription(ModuleOwner<NamedObjectList>& owner) {
    owner.Reset();
    storage::ConfigDescHookTable() = storage::ConfigDescHooks();
}

} // namespace remote

// The actions module's boot entries: the action model and the sequences
// (boot step ActionsAndSequences), their start, the C command family and
// the sequence upload keywords, and the shutdown.
#pragma once

#include "actions/ActionIO.h"
#include "actions/ActionModule.h"
#include "actions/BasicAction.h"
#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "remote/Forward.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace actions {

class ActionModule;
class ActionPlant;

struct ActionsOptions {
    storage::FileSystem* fs = nullptr; // the "CONFIG" record of the sequences
    // The gas path: the instrument's modules, or `plant` (null: none).
    bool instrumentPlant = false;
    ActionPlant* plant = nullptr;
    // Where announcements go (empty: the main protocol).
    std::function<void(const framework::EString& text)> announce;
};

// What InitActions makes: the instrument's plant (with `instrumentPlant`),
// the map's valves and lamps, and the module.
struct ActionsOwners {
    framework::ModuleOwner<ActionPlant> plant{PlantSlot()};
    std::unique_ptr<ActionIO> io;
    framework::ModuleOwner<ActionModule> module{ActionModuleSlot()};
};

// Boot step: the classes, the module with its queue, flags, type list and
// sequence list (record loaded), the C family, the upload keywords and the
// action-keyword names, kept by `owners`; then a standby queued so the
// instrument starts in standby.
ActionModule& InitActions(ActionsOwners& owners, const ActionsOptions& options);
// Start phase: "ActionExecution", then the default contact-closure outputs,
// the timer and "CCInputMonitor"; binds the concentration test values.
void StartActions();
// The alarms' standby: a standby (origin 0, no wait) while gas flows.
void StandbyIfFlowing();
// After the kernel has stopped.
void ShutdownActions(ActionsOwners& owners);

// The C command and the upload keywords on a table (tests use their own).
void RegisterActionCommands(ActionModule& module, remote::CommandTable& commands,
                            remote::NameResolvers& resolvers);
void UnregisterActionCommands(remote::CommandTable& commands, remote::NameResolvers& resolvers);

// The C command's handler (current token: "C").
void CCommand(ActionModule& module, remote::VTRProtocol& protocol);
// SEQLISTBEGIN, SEQBEGIN, SEQDELETE (current token: the keyword).
void UploadCommand(ActionModule& module, remote::VTRProtocol& protocol);

} // namespace actions

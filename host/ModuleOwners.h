// The module objects of the run, each installed in its module's slot while
// its lifecycle record has it: created by the record's create hook, let go
// by its shutdown hook (the slot cleared, then the object destroyed).
#pragma once

#include "actions/Actions.h"
#include "actions/RememberedActions.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/TestChannel.h"
#include "flow/FlowModule.h"
#include "framework/FrontPanel.h"
#include "framework/ModuleSlot.h"
#include "frontpanel/edit/Beeper.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/messages/TextStrings.h"
#include "frontpanel/ui/Supervision.h"
#include "gas/GasSources.h"
#include "gas/Gases.h"
#include "io/analog/AnalogModule.h"
#include "io/board/Board.h"
#include "io/i2c/I2CBus.h"
#include "io/map/IOMap.h"
#include "ozone/OzoneModule.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/families/ConfigDescription.h"
#include "remote/ports/Ports.h"
#include "settings/Settings.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"

// The test channel of the run (host/ModuleTestWiring.cpp).
ModuleSlot<diagnostics::TestChannel>& TestChannelSlot();

// In boot order, so that whatever a shutdown left goes in reverse; the
// command registries, made with the assembly, go last.
struct ModuleOwners {
    ModuleOwner<remote::CommandTable> commands{remote::CommandsSlot()};
    ModuleOwner<remote::NameResolvers> resolvers{remote::ResolversSlot()};
    ModuleOwner<EPC_Device> board{board::BoardSlot()};
    ModuleOwner<PCF8584_Device> i2cBus{i2c::BusSlot()};
    ModuleOwner<storage::StorageModule> storage{storage::StorageSlot()};
    ModuleOwner<messages::TextTable> texts{messages::TextsSlot()};
    ModuleOwner<settings::SetupVariableList> variables{settings::VariablesSlot()};
    ModuleOwner<keyboard::KeyboardModule> keyboard{keyboard::KeyboardSlot()};
    ModuleOwner<panel::Services> panelServices{panel::ServicesSlot()};
    ModuleOwner<gas::GasesModule> gases{gas::GasesSlot()};
    status::StatusOwners status;
    iomap::IOOwners io;
    ModuleOwner<analog::AnalogConfig> analog{analog::ConfigSlot()};
    ModuleOwner<edit::Beeper> beeper{edit::BeeperSlot()};
    ModuleOwner<remote::ports::PortsModule> ports{remote::ports::PortsSlot()};
    ModuleOwner<diagnostics::TestChannel> testChannel{TestChannelSlot()};
    ModuleOwner<gas::GasSourcesModule> gasSources{gas::GasSourcesSlot()};
    ModuleOwner<flow::MFControllerList> flow{flow::ControllersSlot()};
    ozone::OzoneOwners ozone;
    actions::ActionsOwners actions;
    ModuleOwner<actions::RememberedActions> remembered{actions::RememberedSlot()};
    ModuleOwner<frontpanel::PanelSupervisor> supervision{frontpanel::SupervisionSlot()};
    ModuleOwner<diagnostics::DiagnosticTestList> diagnostics{diagnostics::TestsSlot()};
    ModuleOwner<messages::MessagesModule> messages{messages::MessagesSlot()};
    ModuleOwner<NamedObjectList> configDescription{remote::ConfigDescriptionSlot()};
};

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

namespace host {

// The test channel of the run (host/ModuleTestWiring.cpp).
framework::ModuleSlot<diagnostics::TestChannel>& TestChannelSlot();

// In boot order, so that whatever a shutdown left goes in reverse; the
// command registries, made with the assembly, go last.
struct ModuleOwners {
    framework::ModuleOwner<remote::CommandTable> commands{remote::CommandsSlot()};
    framework::ModuleOwner<remote::NameResolvers> resolvers{remote::ResolversSlot()};
    framework::ModuleOwner<io::EPC_Device> board{io::board::BoardSlot()};
    framework::ModuleOwner<io::PCF8584_Device> i2cBus{io::i2c::BusSlot()};
    framework::ModuleOwner<storage::StorageModule> storage{storage::StorageSlot()};
    framework::ModuleOwner<frontpanel::messages::TextTable> texts{
        frontpanel::messages::TextsSlot()};
    framework::ModuleOwner<settings::SetupVariableList> variables{settings::VariablesSlot()};
    framework::ModuleOwner<frontpanel::keyboard::KeyboardModule> keyboard{
        frontpanel::keyboard::KeyboardSlot()};
    framework::ModuleOwner<framework::panel::Services> panelServices{
        framework::panel::ServicesSlot()};
    framework::ModuleOwner<gas::GasesModule> gases{gas::GasesSlot()};
    status::StatusOwners status;
    io::map::IOOwners io;
    framework::ModuleOwner<io::analog::AnalogConfig> analog{io::analog::ConfigSlot()};
    framework::ModuleOwner<frontpanel::edit::Beeper> beeper{frontpanel::edit::BeeperSlot()};
    framework::ModuleOwner<remote::ports::PortsModule> ports{remote::ports::PortsSlot()};
    framework::ModuleOwner<diagnostics::TestChannel> testChannel{TestChannelSlot()};
    framework::ModuleOwner<gas::GasSourcesModule> gasSources{gas::GasSourcesSlot()};
    framework::ModuleOwner<flow::MFControllerList> flow{flow::ControllersSlot()};
    ozone::OzoneOwners ozone;
    actions::ActionsOwners actions;
    framework::ModuleOwner<actions::RememberedActions> remembered{actions::RememberedSlot()};
    framework::ModuleOwner<frontpanel::PanelSupervisor> supervision{frontpanel::SupervisionSlot()};
    framework::ModuleOwner<diagnostics::DiagnosticTestList> diagnostics{diagnostics::TestsSlot()};
    framework::ModuleOwner<frontpanel::messages::MessagesModule> messages{
        frontpanel::messages::MessagesSlot()};
    framework::ModuleOwner<framework::NamedObjectList> configDescription{
        remote::ConfigDescriptionSlot()};
};

} // namespace host

// The module objects of the run, each installed in its module's slot while
// its lifecycle record has it: created by the record's create hook, let go
// by its shutdown hook (the slot cleared, then the object destroyed).
#pragma once

#include "framework/ModuleSlot.h"
#include "actions/Actions.h"
#include "actions/RememberedActions.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/TestChannel.h"
#include "flow/FlowModule.h"
#include "framework/FrontPanel.h"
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
#include "remote/families/ConfigDescription.h"
#include "remote/ports/Ports.h"
#include "settings/Settings.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"

// The test channel of the run (host/ModuleTestWiring.cpp).
ModuleSlot<diagnostics::TestChannel>& TestChannelSlot();

struct ModuleOwners {
    ModuleOwner<storage::StorageModule> storage{storage::StorageSlot()};
    actions::ActionsOwners actions;
    ModuleOwner<gas::GasSourcesModule> gasSources{gas::GasSourcesSlot()};
    ModuleOwner<gas::GasesModule> gases{gas::GasesSlot()};
    ModuleOwner<messages::MessagesModule> messages{messages::MessagesSlot()};
    ModuleOwner<keyboard::KeyboardModule> keyboard{keyboard::KeyboardSlot()};
    ModuleOwner<NamedObjectList> configDescription{remote::ConfigDescriptionSlot()};
    ModuleOwner<diagnostics::TestChannel> testChannel{TestChannelSlot()};
    ModuleOwner<diagnostics::DiagnosticTestList> diagnostics{diagnostics::TestsSlot()};
    ModuleOwner<panel::Services> panelServices{panel::ServicesSlot()};
    ModuleOwner<edit::Beeper> beeper{edit::BeeperSlot()};
    ModuleOwner<actions::RememberedActions> remembered{actions::RememberedSlot()};
    ozone::OzoneOwners ozone;
    ModuleOwner<flow::MFControllerList> flow{flow::ControllersSlot()};
    ModuleOwner<frontpanel::PanelSupervisor> supervision{frontpanel::SupervisionSlot()};
    ModuleOwner<analog::AnalogConfig> analog{analog::ConfigSlot()};
    ModuleOwner<PCF8584_Device> i2cBus{i2c::BusSlot()};
    iomap::IOOwners io;
    status::StatusOwners statusFlags;
    ModuleOwner<messages::TextTable> texts{messages::TextsSlot()};
    ModuleOwner<remote::ports::PortsModule> ports{remote::ports::PortsSlot()};
    ModuleOwner<EPC_Device> board{board::BoardSlot()};
    ModuleOwner<settings::SetupVariableList> variables{settings::VariablesSlot()};
};

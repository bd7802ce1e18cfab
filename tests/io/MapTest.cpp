// The instrument's I/O map on a fresh start: the simulated boards through
// their command language, the signal list with the start-up values, the
// engineering values of the converted inputs, the factory options, the
// watchdog toggling and the safe state of the board reset.
#include "io/map/IOMap.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "io/board/Board.h"
#include "io/tables/Tables.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "storage/LoadList.h"
#include "storage/StorageModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Captured : framework::TextOutput {
    std::string text;
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        return length;
    }
};

// The texts of the resource database, as the front panel would install them.
class TextStandIn : public framework::NamedObject {
public:
    // Has to equal the id under which SetUp registers this class, as the loader creates the
    // objects through that registration.
    TextStandIn() { SetClassId(46168); }
};

// The context is the text list given to InstallTextLookup. An unknown id returns false and leaves
// out untouched.
bool LookupIn(void* context, uint16_t id, uint32_t flags, framework::EString& out) {
    auto* texts = static_cast<framework::NamedObjectList*>(context);
    framework::NamedObject* t = texts->FindById(id);
    if (t == nullptr) return false;
    out = t->Name(flags);
    return true;
}

// A fresh start in an empty working directory: storage on the built
// resource database, the setup variables, the CPU board, then the map.
class IOMapTest : public ::testing::Test {
protected:
    // The owners are members so that what they hold lives from SetUp to TearDown. TearDown empties
    // them explicitly, because the order it needs is not the reverse order of these declarations.
    framework::ModuleOwner<storage::StorageModule> storage_{storage::StorageSlot()};
    io::map::IOOwners io_;
    framework::ModuleOwner<io::EPC_Device> board_{io::board::BoardSlot()};
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    // The order matters: storage takes the lock of the CPU board, the variables and texts are
    // loaded through the storage file system, and the map is built last on top of all of them.
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/n480-iomap-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        previous_ = fs::current_path();
        // Relative paths now lead into the empty directory, so no state stored by an earlier test
        // can replace the start-up values. The old directory is kept for TearDown.
        fs::current_path(dir_);
        platform::ResetClockForTests();
        platform::SetTimeScale(20.0);
        framework::InitObjectFramework(97);
        framework::kernel::InitKernel();
        io::BoardHooks hooks;
        // The hook records the code and returns, so a test can call Reset and go on to examine the
        // outputs.
        hooks.requestReset = [this](int code) { resets_.push_back(code); };
        cpu_ = io::board::CreateBoardDevice(board_, 0, 1, 100.0f, hooks);
        io::tables::RegisterTableClasses();
        storage::StorageOptions so;
        so.resourceFileName = N480_RESOURCE_IMAGE;
        ASSERT_EQ(storage::InitStorage(storage_, so, cpu_->Lock()), 3);
        settings::InitSetupVariables(variables_, storage::FileSystemInstance());
        // Registered before the list is loaded, since loading needs a way to make objects of this
        // class.
        framework::RegisterClass(46168, "ETextString", &framework::MakeObject<TextStandIn>);
        storage::LoadList(texts_, *storage::FileSystemInstance(), "RESOURCE/Text Strings", 2);
        // Installed once the texts are loaded. The lookup keeps a pointer to texts_, so it is
        // taken out again before that list is cleared.
        framework::InstallTextLookup(&LookupIn, &texts_);
        Build();
    }

    // The map goes first, while the kernel, variables and storage it works with still exist. The
    // board outlives storage, which was given its lock.
    void TearDown() override {
        io::map::ShutdownIO(io_);
        framework::kernel::StopKernel(0);
        variables_.Reset();
        storage::ShutdownStorage(storage_);
        board_.Reset();
        framework::InstallTextLookup(nullptr, nullptr);
        texts_.ClearList();
        framework::kernel::ShutdownKernel();
        framework::kernel::detail::SetRunning(true); // as before any kernel ran, for later tests
        framework::ShutdownObjectFramework();
        platform::ResetClockForTests();
        // Leave the temporary directory before deleting it, so that the process does not stay in a
        // directory that is gone.
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    // Boot steps 9 and 31: the map, then the factory options.
    void Build() {
        // Also called by tests that play a second start. map_ then points to the new map, so
        // channels and lists fetched from the earlier one must be looked up again.
        io::map::BuildOptions options;
        options.fs = storage::FileSystemInstance();
        options.console = &console_;
        map_ = &io::map::BuildIO(io_, options);
        io::map::ApplyIOConfiguration();
    }

    // Runs one simulator command line and returns its complete reply. A board that takes no such
    // commands leaves the reply empty.
    std::string Command(const std::string& line) {
        Captured reply;
        io::sim::Module()->ExecuteLine(line.c_str(), static_cast<int>(line.size()), reply);
        return reply.text;
    }

    // Replaces the whole option word, then repeats the configuration step of the start. A failed
    // ASSERT leaves this helper alone, and the calling test continues.
    void SetFactoryOptions(int32_t value) {
        auto* v =
            settings::Variables()->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->SetInt(value));
        io::map::ApplyIOConfiguration();
    }

    // These give the raw bit as the board drives it, not the signal's state: on the relay board a
    // signal that is ON reads 0.
    int RelayBit(int bit) { return map_->Board(io::map::BoardId::Relay)->DigitalOutput(bit); }
    int ValveBit(int bit) { return map_->Board(io::map::BoardId::Valve)->DigitalOutput(bit); }

    fs::path dir_, previous_;
    io::EPC_Device* cpu_ = nullptr;
    framework::NamedObjectList texts_;
    Captured console_;
    std::vector<int> resets_;
    io::map::IOMap* map_ = nullptr;
};

TEST_F(IOMapTest, MainBoardStartsWithItsStartupCountsAndInputsOn) {
    // Inputs are set and printed in counts of 1/16 mV: 47990 / 16 = 2999.375 mV, which the signal
    // list shows as PHOTO_DET=2999.4 MV.
    EXPECT_EQ(Command("SIMRBD PRINT AIN 0"), "SIMRBD PRINT AIN 0 = 47990\r\n");
    // The second number is how many inputs to print from the first one on, one line for each: 9,
    // 10 and 11.
    EXPECT_EQ(Command("SIMRBD PRINT AIN 9, 3"),
              "SIMRBD PRINT AIN 9 = 65536\r\nSIMRBD PRINT AIN 10 = 60000\r\n"
              "SIMRBD PRINT AIN 11 = 75500\r\n");
    EXPECT_EQ(Command("SIMRBD PRINT AIN 4"), "SIMRBD PRINT AIN 4 = 0\r\n");
    EXPECT_EQ(Command("SIMRBD PRINT AIN 28"), "SIMRBD PRINT AIN 28 = 48000\r\n");
    EXPECT_EQ(Command("SIMRBD PRINT DIN 23"), "SIMRBD PRINT DIN 23 = ON\r\n");
    EXPECT_EQ(Command("SIMKBD PRINT DIN 0"), "SIMKBD PRINT DIN 0 = ON\r\n");
    // The expander and lamp boards take no simulator commands.
    EXPECT_EQ(Command("SIMRELAY PRINT DOUT 0"), "");
    EXPECT_EQ(Command("SIMAOUT0 PRINT AOUT 0"), "");
    // The main board's D/A outputs were written once, with 0 mV.
    EXPECT_EQ(Command("SIMRBD PRINT AOUT 0"), "SIMRBD PRINT AOUT 0 = 186, AUDIT = OFF\r\n");
    // 0 mV is not the same count on every output: 186 on output 0, but 0 on output 2.
    EXPECT_EQ(Command("SIMRBD PRINT AOUT 2"), "SIMRBD PRINT AOUT 2 = 0, AUDIT = OFF\r\n");
}

TEST_F(IOMapTest, AStoredBoardStateReplacesTheStartupValues) {
    Command("SIMRBD SET AIN 0 = 1234");
    Command("SIMRBD SET DIN 3 = OFF");
    // The shutdown stores the board state in the working directory, and the following Build finds
    // it there. Input 4 was not changed and comes back ON.
    io::map::ShutdownIO(io_);
    Build();
    EXPECT_EQ(Command("SIMRBD PRINT AIN 0"), "SIMRBD PRINT AIN 0 = 1234\r\n");
    EXPECT_EQ(Command("SIMRBD PRINT DIN 3, 2"),
              "SIMRBD PRINT DIN 3 = OFF\r\nSIMRBD PRINT DIN 4 = ON\r\n");
    // Active low: the input whose bit reads 0 is ON.
    EXPECT_TRUE(map_->Find<io::DigInChannel>("CONTROL_IN_4")->readState(true));
    // Board inputs count from 0 and signal names from 1, so input 4 is CONTROL_IN_5; its bit is
    // ON, which makes the signal OFF.
    EXPECT_FALSE(map_->Find<io::DigInChannel>("CONTROL_IN_5")->readState(true));
}

// What the D command lists on a fresh start: every signal in build order,
// the inputs as their hardware reads, the outputs as first built.
TEST_F(IOMapTest, SignalListHoldsEverySignalWithItsStartupValue) {
    // StartIO has not been called in this test, so no task refreshes the held inputs; one pass is
    // made by hand.
    map_->GetAnalogInputTask().Pass(); // the held inputs as "AnalogInput" keeps them
    std::string listing;
    for (io::IOChannel* c : map_->GetSignals().Members<io::IOChannel>())
        listing += c->Describe(0).Str() + "\n";
    // One string for the whole list, so a missing, added or moved signal fails as well as a wrong
    // value. The control inputs are OFF although their bits start ON, because they are active low.
    // The three pressures come from 21500 counts: 21500 / 16 = 1343.75 mV.
    const std::string expected =
        "CONTROL_IN_1=OFF\nCONTROL_IN_2=OFF\nCONTROL_IN_3=OFF\nCONTROL_IN_4=OFF\n"
        "CONTROL_IN_5=OFF\nCONTROL_IN_6=OFF\nCONTROL_IN_7=OFF\nCONTROL_IN_8=OFF\n"
        "CONTROL_IN_9=OFF\nCONTROL_IN_10=OFF\nCONTROL_IN_11=OFF\nCONTROL_IN_12=OFF\n"
        "CONTROL_OUT_1=OFF\nCONTROL_OUT_2=OFF\nCONTROL_OUT_3=OFF\nCONTROL_OUT_4=OFF\n"
        "CONTROL_OUT_5=OFF\nCONTROL_OUT_6=OFF\nCONTROL_OUT_7=OFF\nCONTROL_OUT_8=OFF\n"
        "CONTROL_OUT_9=OFF\nCONTROL_OUT_10=OFF\nCONTROL_OUT_11=OFF\nCONTROL_OUT_12=OFF\n"
        "ST_SYSTEM_OK=OFF\nST_CAL_ACTIVE=OFF\nST_DIAG_MODE=OFF\nST_TEMP_ALARM=OFF\n"
        "ST_PRESS_ALARM=OFF\n"
        "RELAY_WATCHDOG=OFF\nVENT_VALVE=OFF\nGPT_VALVE=OFF\nPHOTO_REF_VALVE=OFF\n"
        "O3_GEN_VALVE=OFF\nO3_PUMP_ON=OFF\nOUTPUT_VALVE_B=OFF\nPERM_VALVE_1=OFF\n"
        "PERM_HTR_1=OFF\nPHOTO_LAMP_HEATER=OFF\nO3_GEN_HEATER=OFF\n"
        "VALVE_WATCHDOG=OFF\nCYL_VALVE_1=OFF\nCYL_VALVE_2=OFF\nCYL_VALVE_3=OFF\n"
        "CYL_VALVE_4=OFF\nPURGE_VALVE=OFF\nINPUT_VALVE=OFF\n"
        "MAINT_MODE=OFF\nLANG2_SELECT=OFF\n"
        "AUDIBLE_BEEPER=OFF\nACTIVE_LED=OFF\nAUTO_LED=OFF\nFAULT_LED=OFF\n"
        "O3GEN_STATUS=OFF\n"
        "PHOTO_DET=2999.4 MV\nO3_GEN_REF_DET=4250.0 MV\nDIL_PRESS=1343.8 MV\n"
        "CAL_PRESS=1343.8 MV\nO3_PERM_PRESS=1343.8 MV\nREF_4096_MV=4096.0 MV\n"
        "PHOTO_FLOW=3750.0 MV\nPHOTO_SAMP_PRES=4718.7 MV\nMFC_FLOW_1=975.0 MV\n"
        "MFC_FLOW_2=2500.0 MV\nREF_GND=0.0 MV\nBOX_TEMP=1250.0 MV\n"
        "PHOTO_SAMP_TEMP=1250.0 MV\nPHOTO_LAMP_TEMP=2781.3 MV\nO3_GEN_TEMP=2312.5 MV\n"
        "PERM_TEMP_1=2406.3 MV\nDAC_CHAN_1=50.5 MV\nDAC_CHAN_2=50.5 MV\nDAC_CHAN_3=50.5 MV\n"
        "DAC_CHAN_4=50.5 MV\n"
        "MFC_DRIVE_1=0.0 MV\nMFC_DRIVE_2=0.0 MV\nTEST_OUTPUT=0.0 MV\n"
        "PHOTO_LAMP_DRIVE=0.0 MV\nO3_GEN_DRIVE=0.0 MV\n";
    EXPECT_EQ(listing, expected);
    // Found by name and by object id through the list's indexes.
    EXPECT_EQ(map_->GetSignals().FindByName("photo_flow"), map_->Find("PHOTO_FLOW"));
    // The lower-case name above finds the same channel because the name lookup ignores case.
    EXPECT_EQ(map_->GetSignals().FindById(0xB65B), map_->Find("PHOTO_FLOW"));
    // The two detector inputs without 0x0800 exist but are not listed.
    EXPECT_NE(map_->Find<io::AnalogInputChannel>("SP_MEAS_DET"), nullptr);
    EXPECT_EQ(map_->GetSignals().FindByName("SP_REF_DET"), nullptr);
    // The 20 analog inputs of the listing and the two detector inputs that are not listed.
    EXPECT_EQ(map_->Channels().AnalogInputs().size(), 22u);
    // Fewer than the five drives and outputs at the end of the listing: the collection does not
    // hold every listed output in millivolts.
    EXPECT_EQ(map_->Channels().AnalogOutputs().size(), 3u);
    EXPECT_EQ(map_->Channels().ControlOutputs().size(), 12u);
    EXPECT_EQ(map_->Blinker().Count(), 3);
}

// Each converted input uses the conversion it names, whatever kind its
// flags claim: the temperatures a polynomial of volts, the photometer flow
// a table of millivolts.
TEST_F(IOMapTest, ExaminedInputsGiveTheirEngineeringValues) {
    // The comments give the input of the conversion. 2.78125 V, for example, is the 2781.3 MV of
    // the signal list before rounding.
    const struct {
        const char* name;
        float value;
        float tolerance;
    } cases[] = {
        {"BOX_TEMP", 25.03f, 0.01f},        // 1.25 V
        {"PHOTO_LAMP_TEMP", 58.40f, 0.01f}, // 2.78125 V
        {"O3_GEN_TEMP", 48.46f, 0.01f},     // 2.3125 V
        {"PERM_TEMP_1", 50.39f, 0.01f},     // 2.40625 V
        {"PHOTO_FLOW", 0.38293f, 1e-4f},    // 3750 mV, LPM
        {"DIL_PRESS", 1343.75f, 1e-3f},     // no conversion: millivolts
        {"DAC_CHAN_1", 50.5f, 1e-3f},       // gain 1.01
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* input = map_->Find<io::AnalogInputChannel>(c.name);
        ASSERT_NE(input, nullptr);
        // No input task runs here, so Force::Yes makes the channel take a reading now instead of
        // using a held value.
        EXPECT_NEAR(input->engineeringValue(io::Force::Yes), c.value, c.tolerance);
        // The unit belongs to the raw reading, so it stays MV for temperatures and flow too;
        // Describe prints that reading, not the converted value.
        EXPECT_EQ(input->Units().Str(), "MV");
    }
    auto* box = map_->Find<io::AnalogInputChannel>("BOX_TEMP");
    EXPECT_EQ(box->Describe(0).Str(), "BOX_TEMP=1250.0 MV");
    // The same temperature on the absolute scale: 25.03 + 273.15 = 298.18.
    EXPECT_NEAR(box->EngineeringKelvin(io::Force::Yes), 298.18f, 0.02f);
    // The simulator's input reaches the conversion: 1.5 V.
    Command("SIMRBD SET AIN 16 = 24000");
    // 24000 counts / 16 = 1500 mV. The polynomial takes volts, so it is given 1.5.
    EXPECT_NEAR(box->engineeringValue(io::Force::Yes), 31.17f, 0.01f);
    // 80000 / 16 = 5000 mV, where the flow table gives 1.0.
    Command("SIMRBD SET AIN 10 = 80000");
    EXPECT_NEAR(map_->Find<io::AnalogInputChannel>("PHOTO_FLOW")->engineeringValue(io::Force::Yes),
                1.0f, 1e-6f);
}

TEST_F(IOMapTest, FactoryOptionsEnableTheOptionalSignals) {
    // This is a bit of the channel's flags. The 0x1000 passed to SetFactoryOptions below is a bit
    // of the option word, and the equal value does not link them.
    const uint32_t enabled = 0x1000;
    // The result of Find is used without a check, so the name must be one the map has.
    auto flagOf = [&](const char* name) { return map_->Find(name)->GetFlags() & enabled; };
    EXPECT_EQ(flagOf("MAINT_MODE"), 0u);
    EXPECT_EQ(flagOf("PERM_HTR_1"), 0u);
    EXPECT_EQ(flagOf("OUTPUT_VALVE_B"), 0u);
    EXPECT_FALSE(map_->SoftwareMaintenance());

    SetFactoryOptions(0x1000 | 0x0001 | 0x0400);
    EXPECT_EQ(flagOf("MAINT_MODE"), enabled);
    EXPECT_EQ(flagOf("PERM_HTR_1"), enabled);
    EXPECT_EQ(flagOf("OUTPUT_VALVE_B"), 0u);
    EXPECT_TRUE(map_->SoftwareMaintenance());

    // The new word replaces the old one, so signals whose option bits are gone are disabled again.
    // 0x0080 is the only bit set here, and it enables OUTPUT_VALVE_B.
    SetFactoryOptions(0x0080);
    EXPECT_EQ(flagOf("MAINT_MODE"), 0u);
    EXPECT_EQ(flagOf("PERM_HTR_1"), 0u);
    EXPECT_EQ(flagOf("OUTPUT_VALVE_B"), enabled);
    EXPECT_EQ(flagOf("VENT_VALVE"), enabled); // the others keep theirs
}

TEST_F(IOMapTest, StartedIOTogglesTheWatchdogsAndReleasesOverrides) {
    auto* vent = map_->Find<io::DigOutChannel>("VENT_VALVE");
    // Puts the valve on bank 1, as an override would, so that the check after StartIO can see the
    // output return to bank 0.
    vent->setState(true, 1, false);
    vent->selectSource(1);
    io::map::StartIO();
    EXPECT_EQ(vent->selectedBank(), 0);
    for (const char* name : {"IOWatchdog", "AnalogInput", "SignalBlinker"}) {
        // ForEachTask passes a single untyped context to its callback, so this struct carries the
        // wanted name in and the task found out.
        struct Find {
            const char* name;
            framework::AMXTask* task = nullptr;
        } f{name};
        framework::kernel::ForEachTask(
            [](framework::AMXTask& t, void* c) {
                auto* f = static_cast<Find*>(c);
                if (t.PrimaryName() == f->name) f->task = &t;
            },
            &f);
        // The task stays null when no name matched, and the next line would dereference it.
        ASSERT_NE(f.task, nullptr) << name;
        EXPECT_TRUE(f.task->IsRunning()) << name;
    }
    EXPECT_EQ(map_->WatchdogTask()->Priority(), 113);
    // Both boards see their watchdog bit change every period (2 s).
    int relayChanges = 0, valveChanges = 0;
    // The first sample is taken after StartIO, so changes before this point are not counted.
    int relay = RelayBit(0), valve = ValveBit(0);
    // 12 steps of 500 ms cover 6 s, or three periods of 2 s. About three changes are expected, and
    // the limits 2 and 4 leave room for where the first period began. Sampling four times in a
    // period keeps two changes from hiding each other.
    for (int step = 0; step < 12; ++step) {
        framework::kernel::Sleep(500);
        relayChanges += RelayBit(0) != relay;
        valveChanges += ValveBit(0) != valve;
        relay = RelayBit(0);
        valve = ValveBit(0);
    }
    EXPECT_GE(relayChanges, 2);
    EXPECT_LE(relayChanges, 4);
    EXPECT_GE(valveChanges, 2);
    EXPECT_LE(valveChanges, 4);
}

TEST_F(IOMapTest, BoardResetDrivesTheSafeStateFirst) {
    auto* vent = map_->Find<io::DigOutChannel>("VENT_VALVE");
    auto* heater = map_->Find<io::DigOutChannel>("PHOTO_LAMP_HEATER");
    auto* systemOk = map_->Find<io::DigOutChannel>("ST_SYSTEM_OK");
    auto* drive = map_->Find<io::AnalogOutputChannel>("MFC_DRIVE_1");
    auto* lamp = map_->Find<io::AnaOutChannel>("O3_GEN_DRIVE");
    // Everything is switched on in bank 0, the normal source, so that the reset has something to
    // turn off and bank 0 can be told apart from the safe bank.
    vent->setState(true, 0, false);
    heater->setState(true, 0, false);
    systemOk->setState(true, 0, false);
    drive->setValue(2500.0f, 0, io::Force::No, io::Calibrated::Yes);
    lamp->setValue(3000.0f, 0, io::Force::No, io::Calibrated::Yes);
    // Sets the watchdog signals to ON in bank 0, which the loop after the reset expects to find
    // still there.
    map_->WatchdogBeat(true);
    ASSERT_EQ(RelayBit(14), 0); // active low: ON drives 0

    // The code reaches the hook unchanged and once. Reset returns here because the hook only
    // records it.
    cpu_->Reset(7);
    EXPECT_EQ(resets_, std::vector<int>{7});
    for (io::DigOutChannel* off :
         {heater, systemOk, map_->Find<io::DigOutChannel>("RELAY_WATCHDOG")}) {
        SCOPED_TRACE(off->PrimaryName().Str());
        // The safe state is an override: bank 1 is selected and holds OFF, while bank 0 keeps the
        // ON that was set before. CurrentState follows the selected bank.
        EXPECT_EQ(off->selectedBank(), 1);
        EXPECT_FALSE(off->CurrentState());
        EXPECT_TRUE(off->stateOfBank(0));
    }
    EXPECT_EQ(RelayBit(14), 1);
    // Bit 0 is the relay watchdog; 1 means OFF on this active-low board.
    EXPECT_EQ(RelayBit(0), 1);
    // Not part of the safe state: still driven by bank 0.
    EXPECT_EQ(vent->selectedBank(), 0);
    EXPECT_TRUE(vent->CurrentState());
    // The vent valve is still ON, so its active-low bit stays at 0.
    EXPECT_EQ(RelayBit(1), 0);
    EXPECT_EQ(drive->selectedBank(), 1);
    EXPECT_EQ(drive->ValueOfBank(1), 0.0f);
    // The same 186 as on a fresh start: the count for 0 mV on this output, not a remainder of the
    // 2500 mV set above.
    EXPECT_EQ(Command("SIMRBD PRINT AOUT 0"), "SIMRBD PRINT AOUT 0 = 186, AUDIT = OFF\r\n");
    EXPECT_EQ(lamp->selectedBank(), 1);
    // Read from the drive board itself, to show that the 3000 mV were taken off the output and not
    // just replaced in the channel.
    EXPECT_EQ(map_->Board(io::map::BoardId::LampDrive1)->AnalogOutput(0), 0);
    // The watchdog goes on toggling bank 0, invisibly.
    map_->WatchdogBeat(false);
    // Ends with ON in bank 0, which would drive the bit to 0 if that bank were selected. The bit
    // stays at 1 because bank 1 still has the output.
    map_->WatchdogBeat(true);
    EXPECT_EQ(RelayBit(0), 1);
}

} // namespace

TEST_F(IOMapTest, PressureSensorsReadTheStartupInputsAndKeepTheirCalibration) {
    io::pressure::PressureSensorList& sensors = map_->PressureSensors();
    // 21500 counts are 1343.75 mV: 24.3 PSIG on the default line.
    for (uint16_t id : {io::pressure::kDiluent, io::pressure::kCalGas, io::pressure::kO3Perm})
        EXPECT_NEAR(sensors.Find(id)->Read(true), 24.3056f, 1e-3f) << id;
    // The limit comes from the factory options: 40 without the high-pressure bit 0x0010, and 100
    // once the options are applied again with it.
    EXPECT_FLOAT_EQ(sensors.Find(io::pressure::kDiluent)->SpanMax(), 40.0f);
    SetFactoryOptions(0x0010); // high-pressure diluent
    EXPECT_FLOAT_EQ(sensors.Find(io::pressure::kDiluent)->SpanMax(), 100.0f);

    // The span calibration makes the present input read the given value: the 24.3 of the unchanged
    // 21500 counts becomes 30.
    ASSERT_TRUE(sensors.Find(io::pressure::kCalGas)->SetSpan(30.0f));
    // Stored before the rebuild, because the new sensor list takes its calibration from the stored
    // record and not from the list in memory.
    ASSERT_EQ(sensors.Store(*storage::FileSystemInstance()), 0);
    Build(); // the next start loads the record
    // Asked through map_ again, as sensors still refers to the list of the earlier map.
    EXPECT_NEAR(map_->PressureSensors().Find(io::pressure::kCalGas)->Read(true), 30.0f, 1e-3f);
    // The calibration is kept per sensor: the diluent sensor was not calibrated and reads as
    // before, even with its wider span limit.
    EXPECT_NEAR(map_->PressureSensors().Find(io::pressure::kDiluent)->Read(true), 24.3056f, 1e-3f);
}

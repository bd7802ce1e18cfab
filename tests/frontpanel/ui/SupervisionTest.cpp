// The front panel's supervision on the manual clock, with its inputs and
// outputs replaced by the fixture: the software maintenance time-out, the
// maintenance switch overriding it, the FAULT_LED states and the second
// language switched by its input within a second.
#include "frontpanel/ui/Supervision.h"
#include "framework/Kernel.h"
#include "framework/NamedObject.h"
#include "framework/ObjectFramework.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace frontpanel {
namespace {

constexpr int32_t kBothOptions = factory::kSoftwareMaintMode | factory::kMaintModeSwitch;
constexpr uint64_t kHourMs = 3600u * 1000u;

class SupervisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
        framework::InitObjectFramework(97);
        framework::kernel::InitKernel();
    }
    void TearDown() override {
        framework::kernel::StopKernel(0);
        supervisor.reset();
        framework::kernel::ShutdownKernel();
        framework::ShutdownObjectFramework();
        platform::ResetClockForTests();
    }

    // A supervisor on the fixture's inputs with the options applied.
    PanelSupervisor& Make(int32_t factoryOptions) {
        options = factoryOptions;
        SupervisionIo io;
        io.language = [this] {
            static const char* const names[] = {"ENGL", "SECD", "EXTN"};
            return framework::EString(names[language.load()]);
        };
        io.secondLanguageInput = [this] { return secondInput.load(); };
        io.factoryOptions = [this] { return options.load(); };
        io.maintenanceInput = [this] { return maintInput.load(); };
        io.maintenanceTimeoutHours = [] { return 2.0f; };
        io.languageChanged = [this] { ++languageChanges; };
        io.maintenanceMode = [this](bool on) { mode = on ? 1 : 0; };
        io.faultLed = [this](int m) { led = m; };
        io.diagModeOutput = [this] { ++diagOutputs; };
        supervisor = std::make_unique<PanelSupervisor>(std::move(io));
        supervisor->applyOptions(factoryOptions);
        return *supervisor;
    }
    // One pass after `ms` of instrument time.
    void PassAfter(uint64_t ms) {
        platform::AdvanceClockMs(ms);
        supervisor->Pass();
    }

    std::atomic<int> language{0};
    std::atomic<bool> secondInput{false};
    std::atomic<int32_t> options{0};
    std::atomic<bool> maintInput{false};
    std::atomic<int> languageChanges{0};
    std::atomic<int> mode{-1}; // -1: never written
    std::atomic<int> led{-1};
    std::atomic<int> diagOutputs{0};
    std::unique_ptr<PanelSupervisor> supervisor;
};

TEST_F(SupervisionTest, SoftwareMaintenanceEndsAfterTheTimeOut) {
    PanelSupervisor& s = Make(factory::kSoftwareMaintMode);
    s.Pass();
    EXPECT_EQ(mode, 0);
    s.SetSoftwareMaintenance(true);
    EXPECT_GT(diagOutputs, 0); // ST_DIAG_MODE follows the flag
    PassAfter(0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(led, indicator::kOn);
    PassAfter(2 * kHourMs - 1000);
    EXPECT_TRUE(s.SoftwareMaintenance());
    PassAfter(1000);
    EXPECT_FALSE(s.SoftwareMaintenance());
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(led, indicator::kOff);

    // A new start counts from its own beginning.
    PassAfter(kHourMs);
    s.SetSoftwareMaintenance(true);
    PassAfter(0);
    PassAfter(kHourMs);
    EXPECT_TRUE(s.SoftwareMaintenance());

    // Without the option the mode cannot be set; withdrawing it ends it.
    s.applyOptions(0);
    EXPECT_FALSE(s.SoftwareMaintenance());
    s.SetSoftwareMaintenance(true);
    EXPECT_FALSE(s.SoftwareMaintenance());
    EXPECT_FALSE(s.SoftwareMaintenanceOffered());
}

TEST_F(SupervisionTest, TheSwitchOverridesAndClearsSoftwareMaintenance) {
    PanelSupervisor& s = Make(kBothOptions);
    s.Pass();
    s.SetSoftwareMaintenance(true);
    PassAfter(1000);
    maintInput = true;
    PassAfter(1000);
    EXPECT_TRUE(s.MaintenanceSwitchFlag().IsActive());
    EXPECT_FALSE(s.SoftwareMaintenance());
    EXPECT_TRUE(s.Maintenance());
    EXPECT_EQ(mode, 1);
    // Set again under the switch, it ends when the switch is released.
    s.SetSoftwareMaintenance(true);
    maintInput = false;
    PassAfter(1000);
    EXPECT_FALSE(s.Maintenance());
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(led, indicator::kOff);

    // The input counts only with its option.
    options = factory::kSoftwareMaintMode;
    maintInput = true;
    PassAfter(1000);
    EXPECT_FALSE(s.MaintenanceSwitchFlag().IsActive());
}

TEST_F(SupervisionTest, FaultLedShowsMaintenanceOverWarnings) {
    const struct {
        bool maintSwitch, software, warnings;
        int led;
    } cases[] = {
        {false, false, false, indicator::kOff}, {false, false, true, indicator::kBlinking},
        {true, false, false, indicator::kOn},   {true, false, true, indicator::kOn},
        {false, true, false, indicator::kOn},   {false, true, true, indicator::kOn},
    };
    for (const auto& c : cases) {
        maintInput = c.maintSwitch;
        PanelSupervisor& s = Make(kBothOptions);
        s.Pass();
        s.SetSoftwareMaintenance(c.software);
        s.WarningsPresentFlag().SetCondition(c.warnings);
        PassAfter(1000);
        EXPECT_EQ(led, c.led) << c.maintSwitch << c.software << c.warnings;
        // Warnings that come and go while in maintenance leave it on.
        s.WarningsPresentFlag().SetCondition(!c.warnings);
        PassAfter(1000);
        if (c.maintSwitch || c.software) {
            EXPECT_EQ(led, indicator::kOn);
        }
    }
}

TEST_F(SupervisionTest, TheSecondLanguageInputSwitchesTextsWithinASecond) {
    const struct {
        const char* language;
        bool input;
        uint32_t choice;
    } choices[] = {{"ENGL", true, 0x0400},
                   {"SECD", false, 0x0800},
                   {"EXTN", false, 0x0400},
                   {"EXTN", true, 0x0800}};
    for (const auto& c : choices)
        EXPECT_EQ(NameChoiceFor(framework::EString(c.language), c.input), c.choice) << c.language;

    const framework::NamedObject text(framework::EString("PRIMARY"), framework::EString("SECOND"),
                                      1);
    language = 2; // EXTN
    Make(0).Start();
    platform::AdvanceClockMs(0);
    EXPECT_EQ(languageChanges, 1); // the first pass
    EXPECT_EQ(text.Describe(0), framework::EString("PRIMARY"));
    secondInput = true;
    platform::AdvanceClockMs(1000);
    EXPECT_EQ(text.Describe(0), framework::EString("SECOND"));
    EXPECT_EQ(languageChanges, 2);
    secondInput = false;
    platform::AdvanceClockMs(1000);
    EXPECT_EQ(text.Describe(0), framework::EString("PRIMARY"));
    platform::AdvanceClockMs(3000);
    EXPECT_EQ(languageChanges, 3); // only changes redraw
}

} // namespace
} // namespace frontpanel

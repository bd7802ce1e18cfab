#include "framework/Boot.h"
#include "framework/TextOutput.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/display/EI2C_HW_DispKeybDevice.h"
#include "frontpanel/messages/AppMessageDisplayManager.h"
#include "frontpanel/messages/MessageModule.h"
#include "host/Assembly.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "settings/SetupVariableList.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

class Capture : public framework::TextOutput {
public:
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        return length;
    }
    std::string text;
};

// Boots the whole instrument in this process, in a fresh directory, with
// the resource image the build produced, on the manual clock: the test's
// own waits move instrument time.
class BootInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("n480-boot-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        platform::ResetClockForTests();
        platform::UseManualClock();
    }
    void TearDown() override {
        platform::ResetClockForTests();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    // Boots, runs `check` and shuts down again.
    template <typename Check> void Boot(Check check, const char* display = "0") {
        const char* argv[] = {"n480sim", "-r", N480_RESOURCE_IMAGE, "-d", display};
        framework::StartupOptions options;
        framework::ParseResult result;
        ASSERT_FALSE(framework::ParseOptions(5, argv, options, result));
        options.dataSize = 0x40000;
        framework::boot::SetOptions(options);
        host::HostOptions host;
        host.headless = true;
        host.tcp1Port = 0; // no listening ports in a unit test
        host.tcp2Port = 0;
        host::Assembly assembly(host);
        framework::boot::StartKernel(assembly.Plan());
        ASSERT_TRUE(framework::boot::WaitBootComplete(30000));
        check(assembly);
        framework::boot::ShutdownEntry();
    }

    static std::string WarningMask() {
        Capture out;
        frontpanel::messages::MessageManager()->List(
            out, frontpanel::messages::listopt::kWarnings | frontpanel::messages::listopt::kHex, 0);
        return out.text;
    }

    std::filesystem::path dir_;
    std::filesystem::path old_;
};

TEST_F(BootInProcess, FirstBootRaisesTheInitialisedVolumesAndTheSecondOnlySystemReset) {
    Boot([](host::Assembly& a) {
        EXPECT_NE(WarningMask().find("0x0000001c"), std::string::npos) << WarningMask();
        // The message manager draws the first message on its own task.
        std::string row0;
        for (int i = 0; i < 250; ++i) {
            row0 = a.Display()->VisibleText().Str().substr(0, 40);
            if (row0.find("SYSTEM RESET") != std::string::npos) break;
            platform::SleepMs(20);
        }
        EXPECT_NE(row0.find("SYSTEM RESET"), std::string::npos) << row0;
    });
    Boot([](host::Assembly&) {
        EXPECT_NE(WarningMask().find("0x00000004"), std::string::npos) << WarningMask();
    });
}

TEST_F(BootInProcess, SystemResetIsWithdrawnAboutAMinuteAfterTheBoot) {
    Boot([](host::Assembly&) {
        EXPECT_NE(WarningMask().find("0x0000001c"), std::string::npos) << WarningMask();
        // The volumes' messages stay; the reset notice goes after a minute.
        bool withdrawn = false;
        for (int i = 0; i < 240 && !withdrawn; ++i) {
            platform::SleepMs(500);
            withdrawn = WarningMask().find("0x00000018") != std::string::npos;
        }
        EXPECT_TRUE(withdrawn) << WarningMask();
    });
}

// The I2C display board takes its brightness from DISP_INTENSITY at the
// boot and on every change; the host's own display has no board.
TEST_F(BootInProcess, TheI2CDisplayFollowsTheIntensitySetting) {
    Boot([](host::Assembly& a) { EXPECT_EQ(a.DisplayBoard(), nullptr); });
    Boot(
        [](host::Assembly& a) {
            ASSERT_NE(a.DisplayBoard(), nullptr);
            EXPECT_EQ(a.DisplayBoard()->Intensity(), 100);
            auto* v = settings::Variables()->Find<settings::EnumVariable>(
                settings::varid::kDispIntensity);
            ASSERT_NE(v, nullptr);
            for (const auto& [choice, percent] :
                 {std::pair{"DIM", 25}, {"LOW", 50}, {"MED", 75}, {"HIGH", 100}}) {
                ASSERT_TRUE(v->SelectPairByName(framework::EString(choice))) << choice;
                EXPECT_EQ(a.DisplayBoard()->Intensity(), percent) << choice;
            }
        },
        "3");
}

} // namespace

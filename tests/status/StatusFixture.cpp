#include "StatusFixture.h"
#include "tests/support/ResourceSources.h"

#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "platform/Clock.h"
#include "status/StatusModule.h"
#include "status/StatusOutputs.h"
#include "tools/resbuild/Diagnostics.h"
#include "tools/resbuild/SectionBuilder.h"

#include <fstream>
#include <sstream>

namespace status::test {

const std::vector<uint8_t>& BuiltDefinitions() {
    static const std::vector<uint8_t> data = testsupport::BuiltSection("setup_variables.txt");
    return data;
}

void StartBase(framework::ModuleOwner<settings::SetupVariableList>& variables) {
    platform::ResetClockForTests();
    platform::UseManualClock();
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    framework::MemoryArchive archive(BuiltDefinitions());
    ASSERT_TRUE(settings::InitSetupVariables(variables, archive,
                                             std::make_unique<settings::MemoryValueStore>()));
}

void StopBase(framework::ModuleOwner<settings::SetupVariableList>& variables) {
    framework::kernel::StopKernel(0);
    variables.Reset();
    framework::kernel::ShutdownKernel();
    framework::ShutdownObjectFramework();
    platform::ResetClockForTests();
}

void StatusTest::SetUp() {
    StartBase(variables_);
    ResetOutputsForTests();
    InitStatusFlags(statusFlags_);
    CreateStatusFlags();
    SetWarningDisplay([this](uint16_t id, bool show) {
        Warning w;
        ASSERT_TRUE(WarningOfMessage(id, w));
        std::lock_guard<std::mutex> lock(mutex);
        shown[static_cast<int>(w)] = show;
        if (show) ++shows[static_cast<int>(w)];
    });
}

void StatusTest::TearDown() {
    ShutdownStatus(statusFlags_);
    SetWarningHooks({});
    StopBase(variables_);
}

bool StatusTest::Shown(Warning w) {
    std::lock_guard<std::mutex> lock(mutex);
    return shown[static_cast<int>(w)];
}

int StatusTest::ShowCount(Warning w) {
    std::lock_guard<std::mutex> lock(mutex);
    return shows[static_cast<int>(w)];
}

} // namespace status::test

/*
 * Brings up the modules the flow tests run on, takes them down again and reads drives and warnings
 * back for the tests. SetUp builds the controllers last, because Rebuild hands them the file
 * system and the I/O map; tests also call Rebuild alone to get new controllers on the same map.
 * Warnings, standby requests and shown texts come back through lambdas that write to the fixture's
 * members, so TearDown detaches the status callbacks before the fixture goes.
 */
#include "FlowFixture.h"

#include "framework/Kernel.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"

namespace flowtest {

void FlowTest::SetUp() {
    testsupport::BaseOptions o;
    o.tag = "flow";
    o.resourceImage = N480_RESOURCE_IMAGE;
    o.timeScale = 1000.0;
    o.texts = true;
    ASSERT_TRUE(base_.Start(o));
    status::InitStatusFlags(statusFlags_);
    status::CreateStatusFlags();
    // Ids that belong to no warning are passed over. The lock pairs with the one in Shown().
    status::SetWarningDisplay([this](uint16_t id, bool show) {
        status::Warning w;
        if (!status::WarningOfMessage(id, w)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        shown_[static_cast<int>(w)] = show;
    });
    status::WarningHooks hooks;
    hooks.clearControllerWarnings = [](status::Warning w) { flow::ClearControllerWarning(w); };
    hooks.standbyIfFlowing = [this] { ++standbys; };
    status::SetWarningHooks(hooks);
    io::map::BuildOptions options;
    options.fs = storage::FileSystemInstance();
    io::map::BuildIO(io_, options);
    io::map::ApplyIOConfiguration();
    Rebuild();
}

void FlowTest::Rebuild(int32_t factoryOptions, flow::MFControllerList::Environment env) {
    flow::FlowOptions o;
    o.fs = storage::FileSystemInstance();
    o.map = io::map::Map();
    o.factoryOptions = factoryOptions;
    o.diluentPressure = [this] { return pressure[0]; };
    o.sourcePressure = [this] { return pressure[1]; };
    // Only empty members are filled in, so a test can replace one function and keep the rest. The
    // lambdas read the fixture when called, so flowFactor and diagnostic may change after this.
    if (!env.flowFactor) env.flowFactor = [this] { return flowFactor; };
    if (!env.diagnosticActive) env.diagnosticActive = [this] { return diagnostic; };
    if (!env.show)
        env.show = [this](const framework::EString& text, int) {
            shownTexts.push_back(text.Str());
        };
    o.environment = env;
    flow::InitFlowControllers(flow_, o);
}

void FlowTest::TearDown() {
    flow::ShutdownFlowControllers(flow_);
    io::map::ShutdownIO(io_);
    framework::kernel::StopKernel(0);
    status::ShutdownStatus(statusFlags_);
    // The hooks and the display callback hold `this` and would outlive the fixture if left set.
    status::SetWarningHooks({});
    status::SetWarningDisplay(nullptr);
    base_.Stop();
}

std::string FlowTest::Drive(int which) {
    const char* name = which == 1 ? "MFC_DRIVE_1" : "MFC_DRIVE_2";
    return io::map::Map()->Find(name)->Describe(0).Str();
}

float FlowTest::DriveMv(int which) {
    const char* name = which == 1 ? "MFC_DRIVE_1" : "MFC_DRIVE_2";
    return io::map::Map()->Find<io::AnaOutChannel>(name)->ValueOfBank(0);
}

// 16 counts per millivolt on the main board's A/D (0 to 80000 on 5000 mV).
void FlowTest::SetFlowSignalMv(int which, float mv) {
    // 2480 mV, for example, is set as 39680 counts.
    const int channel = which == 1 ? 12 : 13;
    io::map::Map()
        ->Board(io::map::BoardId::Main)
        ->SetAnalogInputs(channel, 1, static_cast<int32_t>(mv * 16.0f));
}

bool FlowTest::WarningActive(status::Warning w) {
    status::AppStatusFlag* f = status::WarningFlag(w);
    return f && f->IsActive();
}

bool FlowTest::Shown(status::Warning w) {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_[static_cast<int>(w)];
}

} // namespace flowtest

#include "FlowFixture.h"

#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "io/board/Board.h"
#include "io/tables/Tables.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "status/StatusModule.h"
#include "storage/LoadList.h"
#include "storage/StorageModule.h"

#include <unistd.h>

namespace flowtest {
namespace {

namespace fs = std::filesystem;

class TextStandIn : public NamedObject {
public:
    TextStandIn() { SetClassId(46168); }
};

bool LookupIn(void* context, uint16_t id, uint32_t flags, EString& out) {
    NamedObject* t = static_cast<NamedObjectList*>(context)->FindById(id);
    if (t == nullptr) return false;
    out = t->Name(flags);
    return true;
}

} // namespace

void FlowTest::SetUp() {
    char pattern[] = "/tmp/n480-flow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(dir_);
    platform::ResetClockForTests();
    platform::SetTimeScale(1000.0);
    InitObjectFramework(97);
    kernel::InitKernel();
    cpu_ = board::CreateBoardDevice(0, 1, 100.0f);
    tables::RegisterTableClasses();
    storage::StorageOptions so;
    so.resourceFileName = N480_RESOURCE_IMAGE;
    storage::InitStorage(so, cpu_->Lock());
    ASSERT_NE(storage::FileSystemInstance(), nullptr);
    settings::InitSetupVariables(storage::FileSystemInstance());
    RegisterClass(46168, "ETextString", &MakeObject<TextStandIn>);
    storage::LoadList(texts_, *storage::FileSystemInstance(), "RESOURCE/Text Strings", 2);
    InstallTextLookup(&LookupIn, &texts_);
    status::InitStatusFlags();
    status::CreateStatusFlags();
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
    iomap::BuildOptions options;
    options.fs = storage::FileSystemInstance();
    iomap::BuildIO(options);
    iomap::ApplyIOConfiguration();
    Rebuild();
}

void FlowTest::Rebuild(int32_t factoryOptions, flow::MFControllerList::Environment env) {
    flow::FlowOptions o;
    o.fs = storage::FileSystemInstance();
    o.map = iomap::Map();
    o.factoryOptions = factoryOptions;
    o.diluentPressure = [this] { return pressure[0]; };
    o.sourcePressure = [this] { return pressure[1]; };
    if (!env.flowFactor) env.flowFactor = [this] { return flowFactor; };
    if (!env.diagnosticActive) env.diagnosticActive = [this] { return diagnostic; };
    if (!env.show)
        env.show = [this](const EString& text, int) { shownTexts.push_back(text.str()); };
    o.environment = env;
    flow::InitFlowControllers(o);
}

void FlowTest::TearDown() {
    flow::ShutdownFlowControllers();
    iomap::ShutdownIO();
    kernel::StopKernel(0);
    status::ShutdownStatus();
    status::SetWarningHooks({});
    status::SetWarningDisplay(nullptr);
    settings::ShutdownSetupVariables();
    storage::ShutdownStorage();
    board::DestroyBoardDevice();
    InstallTextLookup(nullptr, nullptr);
    texts_.ClearList();
    kernel::ShutdownKernel();
    kernel::detail::SetRunning(true);
    ShutdownObjectFramework();
    platform::ResetClockForTests();
    fs::current_path(previous_);
    fs::remove_all(dir_);
}

std::string FlowTest::Drive(int which) {
    const char* name = which == 1 ? "MFC_DRIVE_1" : "MFC_DRIVE_2";
    return iomap::Map()->find(name)->Describe(0).str();
}

float FlowTest::DriveMv(int which) {
    const char* name = which == 1 ? "MFC_DRIVE_1" : "MFC_DRIVE_2";
    return iomap::Map()->find<AnaOutChannel>(name)->valueOfBank(0);
}

// 16 counts per millivolt on the main board's A/D (0 to 80000 on 5000 mV).
void FlowTest::SetFlowSignalMv(int which, float mv) {
    const int channel = which == 1 ? 12 : 13;
    iomap::Map()
        ->board(iomap::BoardId::Main)
        ->setAnalogInputs(channel, 1, static_cast<int32_t>(mv * 16.0f));
}

bool FlowTest::WarningActive(status::Warning w) {
    AppStatusFlag* f = status::WarningFlag(w);
    return f && f->IsActive();
}

bool FlowTest::Shown(status::Warning w) {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_[static_cast<int>(w)];
}

} // namespace flowtest

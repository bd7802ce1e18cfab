#include "framework/Boot.h"

#include "framework/AMXTask.h"
#include "framework/Format.h"
#include "framework/Kernel.h"
#include "framework/ObjectFramework.h"
#include "ids/TextStrings.h"
#include "platform/WaitCondition.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace framework {

namespace {

struct BootState {
    BootPlan* plan = nullptr;
    StartupOptions options;
    std::unique_ptr<AMXTask> main;
    std::unique_ptr<AMXTask> watchdog;
    std::atomic<bool> strobing{true};
    std::atomic<int> stepCounter{0};
    std::mutex mutex;
    platform::WaitCondition cv;
    bool complete = false;
    // The boot walk has ended (complete or cut short by a stop); until then
    // the shutdown waits, so it never races a module step.
    bool walkOver = false;
    std::atomic<bool> stopRequested{false};
};

BootState& State() {
    static BootState state;
    return state;
}

void Console(const EString& text) {
    BootPlan* plan = State().plan;
    if (plan && plan->console) plan->console(text);
}

void Run(const BootPlan::Hook& hook) {
    if (hook) hook();
}

void WatchdogStrobeBody(AMXTask&, const TaskMessage& message) {
    if (!message.IsStart()) return;
    BootState& s = State();
    while (kernel::IsRunning()) {
        if (s.strobing.load() && s.plan && s.plan->strobeWatchdog) s.plan->strobeWatchdog();
        if (!kernel::Sleep(500)) break;
    }
}

// The steps the boot performs itself when the plan leaves them empty.
void DefaultStep(BootStep step) {
    switch (step) {
    case BootStep::Banner:
        Console(FormatString("\x1b[0;0H:%^40T", ids::text::kProductName, 0));
        break;
    case BootStep::SoftwareBanner:
        kernel::Sleep(500);
        Console(FormatString("\x1b[0;0H:%^40T", ids::text::kSoftwareRev, 0));
        break;
    case BootStep::ClearBanner:
        Console(EString("\x1b[0;0H\x1b[0K"));
        break;
    default:
        break;
    }
}

// The boot goes on until the kernel stops or a shutdown asks it to end.
bool Continuing() {
    return kernel::IsRunning() && !State().stopRequested.load();
}

using Order = std::vector<const boot::ModuleLifecycle*>;

// Runs the create hooks of step n's records, all of them once the step has
// begun; false when there are none.
bool CreateStep(const Order& order, int n) {
    bool any = false;
    for (const boot::ModuleLifecycle* m : order) {
        if (static_cast<int>(m->step) != n || !m->create) continue;
        any = true;
        m->create();
    }
    return any;
}

void RunSteps(const Order& order) {
    EString progress;
    for (int n = 1; n <= kBootStepCount && Continuing(); ++n) {
        State().stepCounter = n;
        // Formed as the panel's boot progress but, as on the instrument, not drawn.
        Format(progress, "\x1b[0;0H:Loading %d", n);
        if (!CreateStep(order, n)) DefaultStep(static_cast<BootStep>(n));
    }
}

void EndWalk(bool complete) {
    BootState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.complete = complete;
        s.walkOver = true;
        s.cv.NotifyAll();
    }
}

// Ends the walk as cut short if a step throws, so a shutdown never waits
// for a walk that is gone.
struct WalkGuard {
    bool ended = false;
    void End(bool complete) {
        EndWalk(complete);
        ended = true;
    }
    ~WalkGuard() {
        if (!ended) EndWalk(false);
    }
};

void MainBody(AMXTask&, const TaskMessage& message) {
    if (!message.IsStart()) return;
    BootState& s = State();
    BootPlan& plan = *s.plan;
    WalkGuard walk;
    Run(plan.createDevices);
    s.watchdog = std::make_unique<AMXTask>(&WatchdogStrobeBody, "WatchdogStrobe", 10, 500, 20);
    s.watchdog->Start();
    Console(EString("\x1b[40;36m\x1b[5J\x1b[2J"));
    const Order order = plan.CreationOrder();
    RunSteps(order);
    for (const boot::ModuleLifecycle* m : order) {
        if (!Continuing()) break;
        Run(m->start);
    }
    if (Continuing()) {
        Run(plan.raiseStartupMessages);
        kernel::Sleep(250);
        Run(plan.showFirstMessage);
    }
    if (!Continuing()) return;
    walk.End(true);
    Run(plan.frontPanelLoop);
}

} // namespace

std::vector<const boot::ModuleLifecycle*> BootPlan::CreationOrder() const {
    Order order;
    order.reserve(modules.size());
    for (const boot::ModuleLifecycle& m : modules)
        order.push_back(&m);
    std::stable_sort(order.begin(), order.end(),
                     [](const boot::ModuleLifecycle* a, const boot::ModuleLifecycle* b) {
                         return static_cast<int>(a->step) < static_cast<int>(b->step);
                     });
    return order;
}

namespace boot {

const StartupOptions& Options() {
    return State().options;
}

void SetOptions(const StartupOptions& options) {
    State().options = options;
}

void StartKernel(BootPlan& plan) {
    BootState& s = State();
    s.plan = &plan;
    s.stepCounter = 0;
    s.strobing = s.options.watchdogStrobing;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.complete = false;
        s.walkOver = false;
    }
    s.stopRequested = false;
    InitObjectFramework(97);
    kernel::InitKernel();
    s.main = std::make_unique<AMXTask>(&MainBody, "Main", 40, 1900, 20);
    s.main->Start();
}

bool BootComplete() {
    BootState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.complete;
}

bool WaitBootComplete(int timeoutMs) {
    BootState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.cv.WaitForMs(lock, timeoutMs > 0 ? static_cast<uint64_t>(timeoutMs) : 0,
                          [&] { return s.complete; });
}

void ShutdownEntry() {
    BootState& s = State();
    s.stopRequested = true;
    if (s.main) {
        // A stop during the boot lets the current step finish first.
        std::unique_lock<std::mutex> lock(s.mutex);
        s.cv.WaitForHostMs(lock, 30000, [&] { return s.walkOver; });
    }
    const Order order = s.plan ? s.plan->CreationOrder() : Order();
    for (auto m = order.rbegin(); m != order.rend(); ++m)
        Run((*m)->beforeStop);
    kernel::StopKernel();
    for (auto m = order.rbegin(); m != order.rend(); ++m)
        Run((*m)->shutdown);
    if (s.plan) Run(s.plan->destroyDevices);
    s.watchdog.reset();
    s.main.reset();
    kernel::ShutdownKernel();
    ShutdownObjectFramework();
    s.plan = nullptr;
}

void SetWatchdogStrobing(bool on) {
    State().strobing = on;
}

int StepCounter() {
    return State().stepCounter;
}

} // namespace boot

} // namespace framework

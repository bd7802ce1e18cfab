/*
 * Sounds single beeps and repeating on/off patterns through one output. The public requests and
 * both timer callbacks only post messages, and the task passes them one by one to Handle, so the
 * slots need no lock. CreateTask must come before Start, and a request posted while there is no
 * task is dropped.
 */
#include "frontpanel/edit/Beeper.h"

#include "framework/AMXTask.h"
#include "framework/AMXTimer.h"
#include "framework/Kernel.h"

namespace frontpanel {

namespace edit {
namespace {
// constinit guarantees constant initialisation, so the slot is already usable while static
// constructors of other source files run.
constinit framework::ModuleSlot<Beeper> gSlot;
std::atomic<uint64_t> gBeeps{0};
} // namespace

Beeper::Beeper(Outputs outputs) : out_(std::move(outputs)) {}

Beeper::~Beeper() {
    StopTask();
}

// Replaces all four outputs given to the constructor with the real output and timers. Without this
// call, Handle can be driven directly and acts on the constructor's outputs.
void Beeper::CreateTask(std::function<void(bool on)> output) {
    out_.output = std::move(output);
    phaseTimer_ = std::make_unique<framework::AMXTimer>(
        "bttm", [this](framework::AMXTimer&, void*) { Post({Type::Phase}); }, false, 0, nullptr);
    pauseTimer_ = std::make_unique<framework::AMXTimer>(
        "bdtm", [this](framework::AMXTimer&, void*) { Post({Type::Resume}); }, false, 0, nullptr);
    out_.startPhase = [this](int ms) { phaseTimer_->StartTimer(static_cast<uint32_t>(ms)); };
    out_.stopPhase = [this] { phaseTimer_->StopTimer(); };
    out_.startPause = [this](int ms) { pauseTimer_->StartTimer(static_cast<uint32_t>(ms)); };
    task_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask&, const framework::TaskMessage& msg) {
            Message m;
            if (msg.Read(m)) Handle(m);
        },
        "FrontPanelBeep", 26, 300);
    SetOutput(false);
}

void Beeper::Start() {
    if (task_) task_->Start();
}

// The timers stop first so that they post no more ticks, and the task goes before the timer
// objects because its handler starts and stops them. A second call, such as the destructor's,
// finds null pointers and does nothing.
void Beeper::StopTask() {
    if (phaseTimer_) phaseTimer_->StopTimer();
    if (pauseTimer_) pauseTimer_->StopTimer();
    if (task_) task_->Stop(1000);
    task_.reset();
    phaseTimer_.reset();
    pauseTimer_.reset();
}

void Beeper::Post(const Message& m) {
    if (task_) task_->Post(&m, sizeof m);
}

void Beeper::Beep() {
    beeps_.fetch_add(1);
    Post({Type::Beep});
}

void Beeper::StartPattern(int slot, int onMs, int periodMs, int count) {
    Post({Type::Start, slot, onMs, periodMs, count});
}

void Beeper::StopPattern(int slot) {
    Post({Type::Stop, slot});
}

void Beeper::Pause(int ms) {
    Post({Type::Pause, 0, ms});
}

void Beeper::Resume() {
    Post({Type::Resume});
}

void Beeper::SetOutput(bool on) {
    on_ = on;
    if (out_.output) out_.output(on);
}

// Makes the slot current and begins it with a full on phase. An inactive slot gives silence and a
// stopped phase timer, which is how NextActive ends when it finds no active slot.
void Beeper::StartSlot(int slot) {
    if (!enabled_) return;
    current_ = slot;
    const Slot& s = slots_[slot];
    if (s.active) {
        onPhase_ = true;
        SetOutput(true);
        if (out_.startPhase) out_.startPhase(s.onMs);
    } else {
        SetOutput(false);
        if (out_.stopPhase) out_.stopPhase();
    }
}

// The highest active slot, or silence.
void Beeper::NextActive() {
    for (int s = kSlots - 1; s >= 0; --s)
        if (slots_[s].active) return StartSlot(s);
    StartSlot(current_);
}

void Beeper::GetPhase() {
    Slot& s = slots_[current_];
    // A tick may already be queued when its pattern is stopped or paused, so it must not switch
    // the output on again.
    if (!s.active || !enabled_) return;
    int next = 0;
    if (onPhase_) {
        SetOutput(false);
        onPhase_ = false;
        // One repetition is counted at the end of its on phase, so a count of 3 sounds three times
        // and ends without a last off phase. A count of 0 never reaches this decrement and repeats
        // until stopped.
        if (s.remaining > 0 && --s.remaining == 0) {
            s.active = false;
            return NextActive();
        }
        next = s.offMs;
    } else {
        SetOutput(true);
        onPhase_ = true;
        next = s.onMs;
    }
    // The timer is armed anew for each phase. A pattern whose period equals its on time has an off
    // time of 0, which becomes 1 ms.
    if (out_.startPhase) out_.startPhase(next > 0 ? next : 1);
}

void Beeper::Handle(const Message& m) {
    const bool validSlot = m.slot >= 0 && m.slot < kSlots;
    switch (m.type) {
    case Type::Start:
        if (!validSlot) return;
        // The off time is the rest of the period: 200 ms on in a period of 500 ms leaves 300 ms
        // off.
        slots_[m.slot] = {true, m.a, m.b - m.a, m.count};
        if (m.slot >= current_) StartSlot(m.slot);
        break;
    case Type::Stop:
        if (!validSlot) return;
        slots_[m.slot].active = false;
        if (m.slot == current_) NextActive();
        break;
    case Type::Resume:
        if (!enabled_) {
            enabled_ = true;
            StartSlot(current_);
        }
        break;
    case Type::Pause:
        // A pause during a pause is ignored, so the first duration stands.
        if (enabled_) {
            enabled_ = false;
            SetOutput(false);
            if (out_.stopPhase) out_.stopPhase();
            if (out_.startPause) out_.startPause(m.a);
        }
        break;
    case Type::Phase:
        GetPhase();
        break;
    case Type::Beep:
        SetOutput(true);
        // The sleep holds up the task, so phase ticks and requests that arrive during the beep
        // wait in its queue.
        framework::kernel::Sleep(kBeepMs);
        // Returns the output to what the pattern wants. onPhase_ alone is not enough, as it can
        // stay true after a stop or a pause.
        SetOutput(onPhase_ && slots_[current_].active && enabled_);
        break;
    }
}

framework::ModuleSlot<Beeper>& BeeperSlot() {
    return gSlot;
}

Beeper* TheBeeper() {
    return gSlot.Get();
}

void Beep() {
    gBeeps.fetch_add(1);
    if (Beeper* b = TheBeeper()) b->Beep();
}

uint64_t BeepCount() {
    return gBeeps.load();
}

} // namespace edit

} // namespace frontpanel

/*
 * Cycles eight target and actual values through one console field from a task of its own. GetBody
 * sleeps on queue_ while the display is suspended and runs Cycle otherwise; the pauses inside
 * Cycle are Waits on the same queue, so a command cuts them short. Wait then returns false, which
 * unwinds QuickPass and Cycle back to GetBody, where running_ and stopping_ decide what comes
 * next. Only the task touches running_, so other threads change it by posting a command. ShowEntry
 * reads the message text afresh each time, splits it and renders the parts.
 */
#include "frontpanel/messages/ConcDisplay.h"

#include "framework/AMXSemaphore.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "framework/TextOutput.h"
#include "frontpanel/messages/MessageDisplayManager.h"
#include "frontpanel/messages/MessageIds.h"
#include "platform/DebugOutput.h"

namespace frontpanel {

namespace messages {
namespace {

constexpr int kFieldChars = 8; // label, '=' and value fill columns 31 to 39
constexpr int kSettleMs = 50;
constexpr int kQuickMs = 10;
constexpr int kFirstPassMs = 1200;
constexpr int kDwellMs = 4000;

// Entry order; even entries are targets, the pair digit is index / 2.
constexpr uint16_t kEntryIds[ConcDisplay::kEntries] = {
    msgid::kTargConc,    msgid::kActConc,    msgid::kTargO3,      msgid::kActO3,
    msgid::kTargCalFlow, msgid::kActCalFlow, msgid::kTargDilFlow, msgid::kActDilFlow,
};

const char kMissing[] = "XXXX";

framework::EString Or(const framework::EString& value) {
    return value.IsEmpty() ? framework::EString(kMissing) : value;
}

// The label of a text without a unit part: between the two-character
// prefix and "=", "___" without "=".
framework::EString PlainLabel(const framework::EString& t, int equals) {
    if (equals < 1) return framework::EString("___");
    return equals >= 3 ? t.Mid(2, equals - 2) : t.Left(equals);
}

} // namespace

ConcEntryText SplitConcText(const framework::EString& t, bool target) {
    // "T-GAS=50.0 PPB NO" has e = 5, s1 = 10 and s2 = 14, giving value "50.0", unit "PPB" and
    // label "NO", which turns into "no" for a target. "A-CAL=1.000 LPM" has a single blank, so s1
    // equals s2 and the label comes from the name before '=': "CAL".
    ConcEntryText r;
    const int s1 = t.FindFirst(' ');
    const int s2 = t.FindLast(' ');
    const int e = t.FindFirst('=');
    if (s1 < 0) {
        r.value = e < 0 ? t : Or(t.Mid(e + 1));
        r.label = PlainLabel(t, e);
    } else {
        if (e < 0 || e == s1 - 1) {
            r.value = kMissing;
        } else {
            // Usually the value ends at the first blank. When '=' comes after that blank, the
            // value ends at the next blank behind '=', or with the text if there is none.
            const int end = e < s1 ? s1 : t.FindChar(e + 1, ' ');
            r.value = Or(end < 0 ? t.Mid(e + 1) : t.Mid(e + 1, end - e - 1));
        }
        if (s2 > s1) {
            r.unit = t.Mid(s1 + 1, s2 - s1 - 1);
            r.label = t.Mid(s2 + 1);
        } else {
            r.unit = t.Mid(s1 + 1);
            r.label = PlainLabel(t, e);
        }
    }
    if (target) r.label.ToLower();
    return r;
}

framework::EString ConcFieldText(const ConcEntryText& entry, int pair, bool blink) {
    framework::EString value = entry.value;
    // With label "NO" w is 6, so "50.0" is padded to six columns. "1234567.0" has seven integer
    // digits and becomes XXXX. "1234.567" is too long only by its decimals, so it stays whole and
    // takes eight columns.
    const int w = kFieldChars - entry.label.Length();
    const int dot = value.FindFirst('.');
    const int integerDigits = dot < 0 ? value.Length() : dot;
    if (integerDigits > w) value = kMissing;
    const int width = (w >= value.Length() || value == kMissing) ? w : value.Length();
    return framework::FormatString("\x1b[0;30H\x1b[0K \x1b[37;42m%S=%s%*S%s %S%1d\x1b[36;40m",
                                   entry.label, blink ? "\x1b[5m" : "", width, value,
                                   blink ? "\x1b[0m" : "", entry.unit, pair);
}

ConcDisplay::ConcDisplay(MessageDisplayManager& manager, framework::TextOutput* console)
    : manager_(manager), console_(console) {
    // The lookup happens once, so the manager must hold the messages before this object is built.
    // A null entry is skipped by ShowEntry and NextShown.
    for (int i = 0; i < kEntries; ++i)
        messages_[i] = manager_.FindMessage(kEntryIds[i]);
    // Index 2 is the ozone target in kEntryIds. ShowEntry and NextShown also rely on 2 and 3 being
    // the ozone pair, so the table cannot be reordered alone.
    targetO3_ = messages_[2];
}

ConcDisplay::~ConcDisplay() {
    StopTask();
}

void ConcDisplay::SetOzoneHeld(std::function<bool()> held) {
    std::lock_guard<std::mutex> lock(heldMutex_);
    ozoneHeld_ = std::move(held);
}

void ConcDisplay::CreateTask() {
    // The old task must be gone before stopping_ is cleared, or it could miss the request and run
    // on beside the new one.
    StopTask();
    stopping_ = false;
    task_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask&, const framework::TaskMessage& message) {
            if (message.IsStart()) GetBody();
        },
        "ConcDispUpdate", 70, 1100);
}

void ConcDisplay::StopTask() {
    if (!task_) return;
    // Set before the post: a task woken with the flag still false would take the stop for a mere
    // suspend and wait on the queue again.
    stopping_ = true;
    Post(kStop, nullptr); // wakes the task's wait
    task_->Stop(1000);
    task_.reset();
}

void ConcDisplay::Post(uint16_t command, void* ack) {
    const Message m{command, ack};
    if (queue_.SendBytes(&m, sizeof m) != framework::amx::kOk)
        platform::DebugOutput("cupq full: command " + std::to_string(command) + " lost");
}

void ConcDisplay::Start() {
    Post(kStart, nullptr);
}

void ConcDisplay::Restart() {
    Post(kRestart, nullptr);
}

void ConcDisplay::Stop() {
    // An acknowledgement is requested only from a running task, as nobody else would release it.
    // The semaphore lives on this stack, and waiting keeps it alive while the queued record points
    // to it. The display task must not call this, because it would wait for itself.
    const bool answered = task_ && task_->IsRunning();
    framework::AMXSemaphore ack("cack", 0);
    Post(kStop, answered ? &ack : nullptr);
    if (answered) ack.AcquireWait(framework::amx::kWaitForever);
}

bool ConcDisplay::Handle(const Message& m) {
    if (m.command == kStop) {
        // Cleared before the release, so once the caller is let go the cycle draws nothing more
        // until a later start.
        running_ = false;
        if (m.ack) static_cast<framework::AMXSemaphore*>(m.ack)->Release();
    } else if (m.command == kStart) {
        running_ = true;
    }
    // A restart begins a running cycle anew; a display suspended by a
    // front-panel activity stays suspended.
    return false;
}

bool ConcDisplay::Wait(int ms) {
    Message m{};
    const int r = queue_.Receive(&m, sizeof m, ms);
    if (stopping_ || !framework::kernel::IsRunning()) return false;
    if (r == framework::amx::kOk) return Handle(m);
    return true;
}

void ConcDisplay::GetBody() {
    while (!stopping_ && framework::kernel::IsRunning()) {
        if (running_) {
            Cycle();
            continue;
        }
        Message m{};
        if (queue_.Receive(&m, sizeof m, framework::amx::kWaitForever) != framework::amx::kOk)
            continue;
        if (!stopping_) Handle(m);
    }
}

bool ConcDisplay::QuickPass() {
    // Skipped entries cost no pause; with all eight shown the pauses add up to 80 ms.
    for (int i = 0; i < kEntries; ++i)
        if (ShowEntry(i) && !Wait(kQuickMs)) return false;
    return true;
}

int ConcDisplay::NextShown(int from) const {
    // Searches in a ring behind `from`: 7 leads to 0, and 1 leads to 4 while ozone is inactive.
    // The eighth step comes back to `from` itself.
    for (int step = 1; step <= kEntries; ++step) {
        const int i = (from + step) % kEntries;
        if (messages_[i] && (i < 2 || i > 3 || OzoneActive())) return i;
    }
    return from;
}

// Start: a quick pass, one slow pass, then each entry in turn for the dwell
// time, with a quick pass over all pairs between two entries.
bool ConcDisplay::Cycle() {
    // A command that arrives during the settle time ends the cycle before anything is drawn, so a
    // burst of commands does not make the field flicker through several passes.
    if (!Wait(kSettleMs) || !QuickPass()) return false;
    for (int i = 0; i < kEntries; ++i)
        if (ShowEntry(i) && !Wait(kFirstPassMs)) return false;
    int position = NextShown(kEntries - 1);
    for (;;) {
        if (!ShowEntry(position)) position = NextShown(position);
        if (!Wait(kDwellMs)) return false;
        const int saved = NextShown(position);
        if (!QuickPass()) return false;
        position = saved;
    }
}

bool ConcDisplay::OzoneActive() const {
    return manager_.IsActive(targetO3_);
}

bool ConcDisplay::ShowEntry(int index) {
    DisplayMessage* m = index >= 0 && index < kEntries ? messages_[index] : nullptr;
    if (!m || ((index == 2 || index == 3) && !OzoneActive())) return false;
    // Describe copies the message's fields under "msgs" and formats the copy.
    const ConcEntryText entry =
        SplitConcText(m->Describe(framework::fmtflags::kBrowseNumbers), index % 2 == 0);
    bool blink = false;
    if (index == 3) {
        // The predicate is called with heldMutex_ locked, so it must not call SetOzoneHeld.
        std::lock_guard<std::mutex> lock(heldMutex_);
        blink = ozoneHeld_ && ozoneHeld_();
    }
    if (console_) console_->WriteText(ConcFieldText(entry, index / 2, blink));
    return true;
}

} // namespace messages

} // namespace frontpanel

/*
 * Keeps the active tests and warnings in two rotations and decides which message the display
 * shows. Commands, keys and callers change the rotation state under "msgs", then redraw through
 * the virtual display operations. Work that involves the status side, the warnings indicator and
 * the bound flags, waits until "msgs" is released. A task draws once, then handles keys and
 * refreshes the shown message when no key arrives. The message list must be loaded first, since
 * the rotations, bit numbers and lookups all come from it.
 */
#include "frontpanel/messages/MessageDisplayManager.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "framework/TextOutput.h"
#include "ids/TextStrings.h"
#include "settings/ReplyPrefix.h"
#include "status/StatusFlag.h"

namespace frontpanel {

namespace messages {
namespace {

constexpr uint32_t kCompactFlags =
    framework::fmtflags::kRemoteForm | framework::fmtflags::kForcePrimary;

// Texts of the key labels.

} // namespace

MessageDisplayManager::MessageDisplayManager() {
    SetClassId(kClassId);
}

// The task's function captures this object and uses its queue and semaphore, so the task is ended
// before those members go.
MessageDisplayManager::~MessageDisplayManager() {
    StopTask();
}

void MessageDisplayManager::Serialize(framework::Archive& archive) {
    if (archive.IsStoring()) return;
    {
        // One lock covers the whole reload: until IndexKinds and SetUpRotations have run, the
        // vectors and current pointers still refer to the previous list.
        framework::SemaphoreLock lock(lock_);
        list_.ClearList();
        list_.Serialize(archive);
        list_.BuildIndex(framework::NamedObjectList::kIdIndex |
                         framework::NamedObjectList::kNameIndex);
        IndexKinds();
        SetUpRotations();
    }
    SyncWarningIndicator();
}

// Splits the list into the two kinds in list order. A message's position in its vector is its bit
// number in masks and hex listings, so reordering the list changes what a mask selects.
void MessageDisplayManager::IndexKinds() {
    warnings_.clear();
    tests_.clear();
    for (framework::RootObject* m : list_.Members()) {
        // The class ID check is what makes the static_cast valid; other members of the list are
        // passed over.
        if (m->ClassId() != DisplayMessage::kClassId) continue;
        auto* d = static_cast<DisplayMessage*>(m);
        d->owner_ = this;
        (d->warning_ ? warnings_ : tests_).push_back(d);
    }
}

// The initially active messages: the first of each kind becomes current,
// warnings are shown first, active warnings are echoed.
void MessageDisplayManager::SetUpRotations() {
    testCount_ = 0;
    warningCount_ = 0;
    currentTest_ = currentWarning_ = shown_ = nullptr;
    // The count reaches 1 only at the first active message, so later ones are counted without
    // replacing the current one.
    for (DisplayMessage* m : tests_)
        if (m->active_ && ++testCount_ == 1) currentTest_ = m;
    for (DisplayMessage* m : warnings_)
        if (m->active_) {
            if (++warningCount_ == 1) currentWarning_ = m;
            EchoWarning(*m);
        }
    showingWarnings_ = currentWarning_ != nullptr;
    shown_ = showingWarnings_ ? currentWarning_ : currentTest_;
}

DisplayMessage* MessageDisplayManager::FindMessage(uint16_t id) const {
    framework::SemaphoreLock lock(lock_);
    framework::NamedObject* m = list_.FindById(id);
    // The list can hold other classes, so an ID that belongs to one of them gives null, as an
    // unknown ID does.
    return m && m->ClassId() == DisplayMessage::kClassId ? static_cast<DisplayMessage*>(m)
                                                         : nullptr;
}

DisplayMessage* MessageDisplayManager::FindMessage(const framework::EString& name) const {
    framework::SemaphoreLock lock(lock_);
    framework::NamedObject* m = list_.FindByName(name);
    return m && m->ClassId() == DisplayMessage::kClassId ? static_cast<DisplayMessage*>(m)
                                                         : nullptr;
}

DisplayMessage* MessageDisplayManager::BindWarning(uint16_t id, status::StatusFlag* flag) {
    framework::SemaphoreLock lock(lock_);
    // FindMessage takes "msgs" again, so binding relies on the semaphore nesting within one task.
    // The outer lock keeps the lookup and the assignment together.
    DisplayMessage* m = FindMessage(id);
    if (m) m->flag_ = flag;
    return m;
}

DisplayMessage* MessageDisplayManager::BindTest(uint16_t id, DisplayMessage::Formatter formatter) {
    framework::SemaphoreLock lock(lock_);
    DisplayMessage* m = FindMessage(id);
    if (m) {
        m->formatter_ = std::move(formatter);
        // Makes Tick redraw this message while it is shown, so that a changing value stays
        // current.
        m->refreshing_ = true;
    }
    return m;
}

void MessageDisplayManager::BindMissingValues() {
    framework::SemaphoreLock lock(lock_);
    for (framework::DoubleListNode* n = list_.FirstNode(); n; n = n->next) {
        auto* m = dynamic_cast<DisplayMessage*>(list_.At(n));
        // A test that already has a formatter is left alone, and BindTest overwrites this one, so
        // the two may be called in either order.
        if (m && !m->warning_ && !m->formatter_) m->formatter_ = MissingValueFormatter();
    }
}

void MessageDisplayManager::Activate(DisplayMessage* message) {
    if (!message) return;
    {
        framework::SemaphoreLock lock(lock_);
        // Activating twice must not count the message twice, because the counts decide the key
        // labels and the warnings indicator.
        if (message->active_) return;
        ActivateLocked(message);
        RedrawLocked();
    }
    if (message->warning_) SyncWarningIndicator();
}

void MessageDisplayManager::Clear(DisplayMessage* message) {
    if (!message) return;
    status::StatusFlag* flag = nullptr;
    {
        framework::SemaphoreLock lock(lock_);
        // An inactive message is left entirely alone: its count does not drop again and its flag
        // is not withdrawn.
        if (!message->active_) return;
        flag = ClearLocked(message);
        RedrawLocked();
    }
    if (message->warning_) SyncWarningIndicator();
    if (flag) flag->SetCondition(false);
}

bool MessageDisplayManager::IsActive(const DisplayMessage* message) const {
    if (!message) return false;
    framework::SemaphoreLock lock(lock_);
    return message->active_;
}

// The caller holds "msgs" and has checked that the message is inactive. The new message takes over
// the display at once, even a test while a warning is shown; the current message of the other kind
// is kept, so a key can return to it.
void MessageDisplayManager::ActivateLocked(DisplayMessage* m) {
    m->active_ = true;
    if (m->warning_) EchoWarning(*m);
    showingWarnings_ = m->warning_;
    shown_ = m;
    if (m->warning_) {
        ++warningCount_;
        currentWarning_ = m;
    } else {
        ++testCount_;
        currentTest_ = m;
    }
}

// Returns the bound flag, whose condition the caller withdraws once "msgs"
// is released.
status::StatusFlag* MessageDisplayManager::ClearLocked(DisplayMessage* m) {
    // The caller holds "msgs" and has checked that the message is active. Only clearing the
    // current message of a kind moves that rotation on, and the display changes only if that kind
    // is being shown. When the kind has no active message left, the display falls back to the
    // other kind, or to nothing.
    m->active_ = false;
    if (m->warning_) {
        if (m == currentWarning_) {
            // With warnings 0, 1 and 2 active and 1 current, clearing 1 makes 2 current; clearing
            // 2 then wraps round to 0.
            currentWarning_ = Search(m, true);
            if (showingWarnings_) {
                shown_ = currentWarning_ ? currentWarning_ : currentTest_;
                showingWarnings_ = currentWarning_ != nullptr;
            }
        }
        --warningCount_;
    } else {
        if (m == currentTest_) {
            currentTest_ = Search(m, true);
            if (!showingWarnings_) {
                shown_ = currentTest_ ? currentTest_ : currentWarning_;
                showingWarnings_ = currentTest_ == nullptr && currentWarning_ != nullptr;
            }
        }
        --testCount_;
    }
    return m->flag_;
}

DisplayMessage* MessageDisplayManager::Search(const DisplayMessage* from, bool forward) const {
    if (!from) return nullptr;
    const std::vector<DisplayMessage*>& v = GetKind(from->warning_);
    const int n = static_cast<int>(v.size());
    int i = BitOf(from);
    if (i < 0 || n == 0) return nullptr;
    // The steps stop at n - 1, so the starting message itself is never returned; null means no
    // other one of its kind is active.
    for (int step = 1; step < n; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n: from 0
        // backwards among 4, -1 % 4 is -1, and (-1 + 4) % 4 is 3.
        DisplayMessage* m = v[static_cast<size_t>(((i + (forward ? step : -step)) % n + n) % n)];
        if (m->active_) return m;
    }
    return nullptr;
}

// Gives -1 for null or for a message that is not in the vector of its kind. Takes no lock: the
// vectors change only when a list is loaded, so this must not run during a load.
int MessageDisplayManager::BitOf(const DisplayMessage* message) const {
    if (!message) return -1;
    const std::vector<DisplayMessage*>& v = GetKind(message->warning_);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == message) return static_cast<int>(i);
    return -1;
}

DisplayMessage* MessageDisplayManager::MessageAt(bool warning, int bit) const {
    const std::vector<DisplayMessage*>& v = GetKind(warning);
    return bit >= 0 && bit < static_cast<int>(v.size()) ? v[static_cast<size_t>(bit)] : nullptr;
}

// The warnings-present flag is a status flag: it is set outside "msgs"
// (the status lock is never taken while "msgs" is held), and under the
// status lock, so that the last sync always writes the latest count.
void MessageDisplayManager::SyncWarningIndicator() {
    framework::SemaphoreLock lock(status::StatusLock());
    // The count is read without "msgs", hence atomic, and only once the status lock is held. If
    // two tasks sync after a change, the second reads the count afresh and cannot write back an
    // older state.
    if (warningCount_.load() > 0)
        WarningsPresent();
    else
        WarningsGone();
}

void MessageDisplayManager::RedrawLocked() {
    // Changes made while the display is off still update the rotation state; EnableDisplay draws
    // the result when it is turned on.
    if (enableCount_ <= 0) return;
    if (!shown_) {
        EraseMessage();
        // These are the keys that HandleKey acts on, as offsets from kKeyBase, so the labels here
        // and the cases there must change together.
        for (int key : {0, 1, 5, 6})
            ClearKey(key);
        return;
    }
    ShowMessage(*shown_);
    if (shown_->warning_) {
        // While a warning is shown, key 0 leads back to the current test, so it is labelled only
        // if there is one. Key 5 steps through the warnings and needs a second one.
        currentTest_ ? LabelKey(0, ids::text::kTest) : ClearKey(0);
        ClearKey(1);
        warningCount_ >= 2 ? LabelKey(5, ids::text::kMsg) : ClearKey(5);
        LabelKey(6, ids::text::kClr);
    } else {
        // Stepping needs two active tests, since Search never returns the test it starts from.
        if (testCount_ >= 2) {
            LabelKey(0, ids::text::kPrevTest);
            LabelKey(1, ids::text::kNextTest);
        } else {
            ClearKey(0);
            ClearKey(1);
        }
        // From a test, key 5 switches to the current warning, so one warning is enough for the
        // label.
        currentWarning_ ? LabelKey(5, ids::text::kMsg) : ClearKey(5);
        ClearKey(6);
    }
}

void MessageDisplayManager::Refresh() {
    framework::SemaphoreLock lock(lock_);
    RedrawLocked();
}

void MessageDisplayManager::ShowFirst() {
    framework::SemaphoreLock lock(lock_);
    auto first = [](const std::vector<DisplayMessage*>& v) -> DisplayMessage* {
        for (DisplayMessage* m : v)
            if (m->active_) return m;
        return nullptr;
    };
    // A current message that is still active is kept; the first active one in list order is taken
    // only when there is none.
    if (!currentWarning_ || !currentWarning_->active_) currentWarning_ = first(warnings_);
    if (!currentTest_ || !currentTest_->active_) currentTest_ = first(tests_);
    showingWarnings_ = currentWarning_ != nullptr;
    shown_ = showingWarnings_ ? currentWarning_ : currentTest_;
    RedrawLocked();
}

void MessageDisplayManager::EnableDisplay(bool on) {
    framework::SemaphoreLock lock(lock_);
    if (on) {
        // The count starts at 0 and uses nest: after two calls with false from 1 it is -1, and two
        // calls with true are needed before anything is drawn. Turning the display off does not
        // erase the field.
        if (++enableCount_ == 1) RedrawLocked();
    } else {
        --enableCount_;
    }
}

bool MessageDisplayManager::IsDisplayEnabled() const {
    framework::SemaphoreLock lock(lock_);
    return enableCount_ > 0;
}

const DisplayMessage* MessageDisplayManager::ShownMessage() const {
    framework::SemaphoreLock lock(lock_);
    return shown_;
}

bool MessageDisplayManager::ShowingWarnings() const {
    framework::SemaphoreLock lock(lock_);
    return showingWarnings_;
}

int MessageDisplayManager::ActiveCount(bool warning) const {
    framework::SemaphoreLock lock(lock_);
    return warning ? warningCount_.load() : testCount_;
}

// One batch: a single redraw at the end, and the bound flags withdrawn only
// after "msgs" is released.
void MessageDisplayManager::SetByMask(uint32_t options, uint32_t mask) {
    const bool warning = options & listopt::kWarnings;
    const bool masked = options & listopt::kMask;
    const bool clear = options & listopt::kClear;
    std::vector<status::StatusFlag*> withdraw;
    {
        framework::SemaphoreLock lock(lock_);
        --enableCount_;
        const std::vector<DisplayMessage*>& v = GetKind(warning);
        for (size_t n = 0; n < v.size(); ++n) {
            // Messages from number 32 on have no bit, and testing that first also avoids a shift
            // by 32 or more, which is undefined. Mask 0x5 selects messages 0 and 2; without kMask
            // the whole kind is taken.
            if (masked && (n >= kMaskBits || !((mask >> n) & 1u))) continue;
            DisplayMessage* m = v[n];
            // Messages already in the wanted state are skipped, as ActivateLocked and ClearLocked
            // both change the counts without checking.
            if (clear && m->active_) {
                if (status::StatusFlag* f = ClearLocked(m)) withdraw.push_back(f);
            } else if (!clear && !m->active_) {
                ActivateLocked(m);
            }
        }
        if (++enableCount_ == 1) RedrawLocked();
    }
    if (warning) SyncWarningIndicator();
    for (status::StatusFlag* f : withdraw)
        f->SetCondition(false);
}

// The lines are made under "msgs" and written after it is released.
void MessageDisplayManager::List(framework::TextOutput& channel, uint32_t options,
                                 uint32_t mask) const {
    const framework::EString text = ListText(options, mask);
    channel.WriteText(text);
}

framework::EString MessageDisplayManager::ListText(uint32_t options, uint32_t mask) const {
    framework::SemaphoreLock lock(lock_);
    const bool warning = options & listopt::kWarnings;
    const framework::EString prefix = settings::ReplyPrefix(warning ? 'W' : 'T');
    const std::vector<DisplayMessage*>& v = GetKind(warning);
    // Hex and mask listings stop at 32 messages, the width of the mask; the other forms go through
    // the whole kind.
    const size_t addressable = v.size() < kMaskBits ? v.size() : kMaskBits;
    auto item = [&](const DisplayMessage* m) {
        return (options & listopt::kNames) ? m->PrimaryName()
                                           : m->Describe(framework::fmtflags::kForcePrimary);
    };
    framework::EString out;
    // The forms are tried in a fixed order when several options are set: hex, mask, compact, then
    // one line for each message. With messages 0 and 3 active, the bits are 1 + 8 = 9.
    if (options & listopt::kHex) {
        uint32_t bits = 0;
        for (size_t n = 0; n < addressable; ++n)
            if (v[n]->active_) bits |= 1u << n;
        return prefix + framework::FormatString("%#010lx\r\n", bits);
    }
    const bool all = options & listopt::kAll;
    if (options & listopt::kMask) {
        // A mask lists the chosen messages whether or not they are active.
        for (size_t n = 0; n < addressable; ++n)
            if ((mask >> n) & 1u) (out += prefix + item(v[n])).AppendLine();
        return out;
    }
    // One line carries the prefix once and then name=text items split by commas; with nothing to
    // list, the prefix is still sent alone.
    if (options & listopt::kCompact) {
        out = prefix;
        bool first = true;
        for (const DisplayMessage* m : v) {
            if (!all && !m->active_) continue;
            if (!first) out += ",";
            first = false;
            out += m->PrimaryName() + "=" + m->Describe(kCompactFlags);
        }
        return out.AppendLine();
    }
    for (const DisplayMessage* m : v)
        if (all || m->active_) (out += prefix + item(m)).AppendLine();
    return out;
}

void MessageDisplayManager::HandleKey(uint16_t key) {
    DisplayMessage* toClear = nullptr;
    {
        framework::SemaphoreLock lock(lock_);
        switch (key) {
        case kKeyBase + 0:
            // The first press while a warning is shown only returns to the current test; stepping
            // backwards starts with the next press.
            if (showingWarnings_) {
                showingWarnings_ = false;
            } else if (DisplayMessage* m = Search(currentTest_, false)) {
                currentTest_ = m;
            }
            shown_ = currentTest_;
            break;
        case kKeyBase + 1:
            // With a single active test Search gives null and the current one stays.
            if (DisplayMessage* m = Search(currentTest_, true)) currentTest_ = m;
            showingWarnings_ = false;
            shown_ = currentTest_;
            break;
        case kKeyBase + 5:
            if (!showingWarnings_) {
                showingWarnings_ = true;
            } else if (DisplayMessage* m = Search(currentWarning_, true)) {
                currentWarning_ = m;
            }
            shown_ = currentWarning_;
            break;
        case kKeyBase + 6:
            // The clearing is put off until the lock is released, because Clear takes the status
            // lock, which must not be taken under "msgs". If another task clears the message in
            // between, Clear finds it inactive and returns.
            toClear = shown_;
            break;
        default:
            return;
        }
        if (!toClear) RedrawLocked();
    }
    if (toClear) Clear(toClear);
}

void MessageDisplayManager::Tick() {
    framework::SemaphoreLock lock(lock_);
    // Only the message text is written again; the key labels depend on the rotation state, which a
    // tick does not change.
    if (enableCount_ > 0 && shown_ && shown_->refreshing_) ShowMessage(*shown_);
}

void MessageDisplayManager::CreateTask() {
    StopTask();
    // Must follow StopTask, which leaves the flag set when it ends a running task; the new loop
    // would otherwise stop at once.
    stopping_ = false;
    task_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask&, const framework::TaskMessage& message) {
            if (!message.IsStart()) return;
            Refresh();
            while (!stopping_ && framework::kernel::IsRunning()) {
                uint16_t key = 0;
                const int r = keys_.Receive(&key, sizeof key, 1000);
                // Tested again after the wait, so that the wake message from StopTask ends the
                // loop instead of being handled as a key.
                if (stopping_ || !framework::kernel::IsRunning()) return;
                // Any result other than a received message counts as a time-out and refreshes the
                // shown value.
                r == framework::amx::kOk ? HandleKey(key) : Tick();
            }
        },
        "MessageManager", 35, 1000);
}

void MessageDisplayManager::StopTask() {
    if (!task_) return;
    // Set before the wake message is sent; in the other order the task could wake, find the flag
    // still clear and wait again.
    stopping_ = true;
    static_cast<void>(keys_.SendValue(framework::msgcode::key::kWake)); // full: the task is awake
    task_->Stop(1000);
    task_.reset();
}

} // namespace messages

} // namespace frontpanel

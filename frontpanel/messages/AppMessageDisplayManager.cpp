/*
 * Writes the message field, the soft-key labels and the warnings echo as text, most of it with
 * escape sequences for position and colour. Setters store a channel, flag or callback under
 * mutex_; the drawing side copies what it needs under the same mutex and lets go before it calls
 * out, so no callback runs with mutex_ held. Refresh turns the echo settings into echo_, and
 * EchoWarning goes by that result without asking the predicate again.
 */
#include "frontpanel/messages/AppMessageDisplayManager.h"

#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "status/StatusFlag.h"

namespace frontpanel {

namespace messages {
namespace {

constexpr int kFieldWidth = 18;
constexpr int kWarningColour = 31; // red
constexpr int kTestColour = 36;    // cyan
constexpr int kKeyWidth = 5;       // soft-key labels on row 1

} // namespace

AppMessageDisplayManager::AppMessageDisplayManager(framework::TextOutput* console)
    : console_(console) {}

AppMessageDisplayManager::~AppMessageDisplayManager() {
    // Stops the task while this class's members and overrides still exist; once the base
    // destructor runs, mutex_ and labeler_ are gone and virtual calls no longer land here.
    StopTask();
}

void AppMessageDisplayManager::SetEcho(framework::TextOutput* channel,
                                       std::function<bool()> enabled) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        echoChannel_ = channel;
        echoEnabled_ = std::move(enabled);
    }
    // Refresh locks mutex_ itself and std::mutex is not recursive, so the scope above must close
    // first.
    Refresh();
}

void AppMessageDisplayManager::Refresh() {
    framework::TextOutput* channel;
    std::function<bool()> enabled;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        channel = echoChannel_;
        enabled = echoEnabled_;
    }
    // The predicate is not asked at all without a channel. Its answer is stored before the base
    // class redraws, so warnings echoed from then on follow it.
    const bool on = channel && (!enabled || enabled());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        echo_ = on;
    }
    MessageDisplayManager::Refresh();
}

void AppMessageDisplayManager::SetWarningsPresentFlag(status::StatusFlag* flag) {
    std::lock_guard<std::mutex> lock(mutex_);
    present_ = flag;
}

void AppMessageDisplayManager::SetKeyLabeler(KeyLabeler labeler) {
    std::lock_guard<std::mutex> lock(mutex_);
    labeler_ = std::move(labeler);
}

framework::EString AppMessageDisplayManager::FitField(const framework::EString& text, int width) {
    framework::EString t = text;
    // Runs from the right and stops as soon as the text fits. With width 18, the 19 characters of
    // "BOX TEMP=31.2 DEG C" lose only the last blank and become "BOX TEMP=31.2 DEGC". Index 0 is
    // left out, so a leading blank stays.
    for (int i = t.Length() - 1; t.Length() > width && i > 0; --i)
        if (t.CharAt(i) == ' ') t.Delete(i, 1);
    return t.Length() > width ? t.Left(width) : t;
}

framework::EString AppMessageDisplayManager::FieldText(const DisplayMessage& message) {
    return FitField(message.Describe(framework::fmtflags::kBrowseNumbers), kFieldWidth);
}

void AppMessageDisplayManager::Write(const framework::EString& text) {
    if (console_) console_->WriteText(text);
}

void AppMessageDisplayManager::ShowMessage(const DisplayMessage& message) {
    const int colour = message.IsWarning() ? kWarningColour : kTestColour;
    // Padding to 18 columns lets a short message cover the rest of a longer one before it.
    Write(framework::FormatString("\x1b[0;10H  \x1b[%dm%-18S\x1b[36m", colour, FieldText(message)));
}

void AppMessageDisplayManager::EraseMessage() {
    Write(framework::EString("\x1b[0;10H\x1b[20k"));
}

// The flag's handler runs on this task: no lock of ours is held for it.
void AppMessageDisplayManager::WarningsPresent() {
    if (status::StatusFlag* f = PresentFlag()) f->SetCondition(true);
}

void AppMessageDisplayManager::WarningsGone() {
    if (status::StatusFlag* f = PresentFlag()) f->SetCondition(false);
}

status::StatusFlag* AppMessageDisplayManager::PresentFlag() const {
    // The mutex covers only the pointer. The flag is used after the release, so it must outlive a
    // call still under way when it is replaced.
    std::lock_guard<std::mutex> lock(mutex_);
    return present_;
}

void AppMessageDisplayManager::Label(int key, const framework::EString* text) {
    KeyLabeler labeler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        labeler = labeler_;
    }
    if (labeler) return labeler(key, text, &Keys());
    // Without a keyboard driver (tests of the display alone) the labels are
    // drawn on row 1 directly.
    const framework::EString shown = text ? *text : framework::EString();
    // Labels start kKeyWidth columns apart: key 2 at column 10, key 3 at column 15.
    Write(framework::FormatString("\x1b[1;%dH%^5S", key * kKeyWidth,
                                  framework::EString(shown, kKeyWidth)));
}

void AppMessageDisplayManager::LabelKey(int key, uint16_t textId) {
    const framework::EString text = framework::LookupText(textId, 0);
    // The labeler gets a pointer to this local, so it has to copy the text if it needs it after
    // the call.
    Label(key, &text);
}

void AppMessageDisplayManager::ClearKey(int key) {
    Label(key, nullptr);
}

void AppMessageDisplayManager::EchoWarning(const DisplayMessage& message) {
    framework::TextOutput* channel = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (echo_) channel = echoChannel_;
    }
    if (channel) message.Print(*channel, framework::fmtflags::kBrowseNumbers);
}

} // namespace messages

} // namespace frontpanel

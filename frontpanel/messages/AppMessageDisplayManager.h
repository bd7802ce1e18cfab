// AppMessageDisplayManager: the message manager of this instrument, drawing
// the message field and its key labels on the console and echoing warnings.
#pragma once

#include "frontpanel/messages/MessageDisplayManager.h"

#include <functional>
#include <mutex>

namespace frontpanel {

namespace messages {

class AppMessageDisplayManager : public MessageDisplayManager {
public:
    // Labels a soft key (routing its presses to `route`) or, with a null
    // label, clears it. The keyboard driver installs its own.
    using KeyLabeler = std::function<void(int key, const framework::EString* label,
                                          framework::AMXMesgExchange* route)>;

    // `console` receives the front-panel text ("CONSOLE").
    explicit AppMessageDisplayManager(framework::TextOutput* console);
    ~AppMessageDisplayManager() override;

    // The warnings echo: activated warnings are printed on `channel` (the
    // first communication port, never the front panel) while `enabled`
    // answers true (no predicate: always). Null stops the echo.
    void SetEcho(framework::TextOutput* channel, std::function<bool()> enabled = {});
    // Re-evaluates the echo, then redraws.
    void Refresh() override;

    // The front panel's warning indicator flag (may be null).
    void SetWarningsPresentFlag(status::StatusFlag* flag);
    void SetKeyLabeler(KeyLabeler labeler);

    // The message field's text: at most 18 columns (see FitField).
    static framework::EString FieldText(const DisplayMessage& message);
    // Fits a text into `width` columns: blanks are dropped from the right
    // (the one before the unit first), then the text is cut.
    static framework::EString FitField(const framework::EString& text, int width);

protected:
    void ShowMessage(const DisplayMessage& message) override;
    void EraseMessage() override;
    void WarningsPresent() override;
    void WarningsGone() override;
    void LabelKey(int key, uint16_t textId) override;
    void ClearKey(int key) override;
    void EchoWarning(const DisplayMessage& message) override;

private:
    void Write(const framework::EString& text);
    status::StatusFlag* PresentFlag() const;
    void Label(int key, const framework::EString* text);

    framework::TextOutput* const console_;
    mutable std::mutex mutex_; // the fields below
    framework::TextOutput* echoChannel_ = nullptr;
    std::function<bool()> echoEnabled_;
    bool echo_ = false;
    status::StatusFlag* present_ = nullptr;
    KeyLabeler labeler_;
};

} // namespace messages

} // namespace frontpanel

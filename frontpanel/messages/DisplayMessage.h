// DisplayMessage: one warning or test value of the message field, with its
// bound status flag and the formatter that supplies its live text.
#pragma once

#include "framework/NamedObject.h"
#include "status/Forward.h"

#include <cstdint>
#include <functional>

namespace frontpanel {

namespace messages {

class MessageDisplayManager;

class DisplayMessage : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 11634;
    // Produces the current text of `message` for the format flags.
    using Formatter =
        std::function<void(framework::EString& out, const DisplayMessage& message, uint32_t flags)>;

    DisplayMessage();

    // The formatter's output, else the alternate text (flag 0x0800, when not
    // empty), else the text. Takes the owner's lock only to copy the fields.
    framework::EString Describe(uint32_t flags) const override;
    // Reply prefix for 'W' or 'T', then Describe(flags | 1), as one line.
    void Print(framework::TextOutput& channel, uint32_t flags) const override;
    // Loading: NamedObject part, text, alternate text, u16 kind (nonzero:
    // warning), u16 initially active. Storing writes the NamedObject part.
    void Serialize(framework::Archive& archive) override;

    const framework::EString& Text() const { return text_; }
    const framework::EString& AlternateText() const { return alternateText_; }
    // The format the text is made from for these flags.
    const framework::EString& FormatText(uint32_t flags) const;
    bool IsWarning() const { return warning_; }

    // The rotation state; read and written under the owner's lock.
    bool ActiveFlag() const { return active_; }
    bool Refreshing() const { return refreshing_; }
    status::StatusFlag* Flag() const { return flag_; }
    MessageDisplayManager* Owner() const { return owner_; }

private:
    friend class MessageDisplayManager;

    MessageDisplayManager* owner_ = nullptr;
    status::StatusFlag* flag_ = nullptr;
    Formatter formatter_;
    framework::EString text_;
    framework::EString alternateText_;
    bool warning_ = false;
    bool active_ = false;
    bool refreshing_ = false;
};

// Formatters for the owners of test values. With flag 0x4000 both give the
// bare value ("%0.*f" with the precision); otherwise the message's text is
// the format. A NaN value prints as X's.
DisplayMessage::Formatter NumberFormatter(std::function<float()> value,
                                          std::function<int()> precision = {});
DisplayMessage::Formatter TextFormatter(std::function<framework::EString(uint32_t flags)> value);
// The text with each value directive shown as X's (its width, else 4);
// with flag 0x4000 the bare "XXXX". For a test whose owner is not there.
DisplayMessage::Formatter MissingValueFormatter();
framework::EString MissingValueText(const framework::EString& format);

// The decimals of the first "%.Nf" in a format (1 when it has none).
int FormatPrecision(const framework::EString& format);

} // namespace messages

} // namespace frontpanel

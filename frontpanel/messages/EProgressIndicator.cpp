/*
 * Draws a progress bar as one line of text. SetProgress limits and stores the value, BarText
 * builds the line from it on a copy of an empty bar made once, and OutputProgress sends the line
 * out. The application class gives it to a prompt function if it has one, otherwise to the console
 * after the prefix.
 */
#include "frontpanel/messages/EProgressIndicator.h"

#include "framework/Format.h"
#include "framework/TextOutput.h"

#include <cmath>

namespace frontpanel {

namespace messages {

// A width of 2 or less leaves no cells, and a full scale that is not positive becomes 1, so the
// divisions never meet zero.
EProgressIndicator::EProgressIndicator(int width, float fullScale, bool showPercent)
    : inner_(width > 2 ? width - 2 : 0), fullScale_(fullScale > 0.0f ? fullScale : 1.0f),
      perUnit_(static_cast<float>(inner_) / fullScale_), percentPerUnit_(100.0f / fullScale_),
      showPercent_(showPercent && inner_ > 5) {
    empty_ = framework::EString("[") + framework::EString('_', inner_) + framework::EString("]");
}

void EProgressIndicator::SetProgress(float value) {
    // NaN would pass both comparisons unnoticed and reach the casts to int in BarText, so it is
    // tested first and counts as 0.
    value_ = std::isnan(value) || value < 0.0f ? 0.0f : (value > fullScale_ ? fullScale_ : value);
    OutputProgress(BarText());
}

framework::EString EProgressIndicator::BarText() const {
    framework::EString bar = empty_;
    // Adding 0.5 rounds to the nearest cell: with width 12 (10 cells) and full scale 200, a value
    // of 60 gives 3.5, cut to 3 cells.
    const int filled = static_cast<int>(value_ * perUnit_ + 0.5f);
    if (filled > 0) bar.Fill(1, '#', filled > inner_ ? inner_ : filled);
    if (showPercent_) {
        const framework::EString pct =
            framework::FormatString("%3d%%", static_cast<int>(value_ * percentPerUnit_ + 0.5f));
        // The text has four characters from 0 to 100 percent, so with 10 cells it starts at 1 + 6
        // / 2 = 4 and covers columns 4 to 7.
        const int at = 1 + (inner_ - pct.Length()) / 2;
        for (int i = 0; i < pct.Length(); ++i)
            bar.Fill(at + i, pct.CharAt(i), 1);
    }
    return bar;
}

AppProgressIndicator::AppProgressIndicator(framework::TextOutput* console,
                                           const framework::EString& prefix, int width,
                                           float fullScale, bool showPercent, Prompt prompt)
    : EProgressIndicator(width, fullScale, showPercent), console_(console), prefix_(prefix),
      prompt_(std::move(prompt)) {}

void AppProgressIndicator::OutputProgress(const framework::EString& text) {
    if (prompt_) return prompt_(text);
    if (console_) console_->WriteText(prefix_ + text);
}

} // namespace messages

} // namespace frontpanel

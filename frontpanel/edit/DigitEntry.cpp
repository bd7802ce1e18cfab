/*
 * Lays a number out as fixed-width text and lets each key step one character of it. The
 * constructor trades decimals for integer digits until the text fits the keys, and Layout derives
 * labels and positions from the text. The text is the only store of the value, so Layout must
 * follow every change to it.
 */
#include "frontpanel/edit/DigitEntry.h"

#include "framework/Format.h"

#include <algorithm>
#include <cmath>

namespace frontpanel {

namespace edit {
namespace {

// Characters before the point of "%0.*f" (the whole text without one).
int IntegerChars(float magnitude, int decimals) {
    const framework::EString s = framework::FormatString("%0.*f", decimals, magnitude);
    const int point = s.FindChar(0, '.');
    return point < 0 ? s.Length() : point;
}

} // namespace

DigitEntry::DigitEntry(float value, float low, float high, int decimals)
    : low_(low), high_(high), decimals_(std::clamp(decimals, 0, 6)) {
    // NaN and infinity would print as letters, which no key could step.
    if (!std::isfinite(value)) value = 0.0f;
    const bool sign = low < 0 || value < 0 || high < 0;
    const int budget = sign ? kMaxKeys - 1 : kMaxKeys;
    float v = value;
    // The widest of the limits and the value sets the digit count, so stepping can reach both ends
    // of the range.
    const float m = std::max({std::fabs(low), std::fabs(v), std::fabs(high)});
    int i = 0;
    for (;;) {
        i = IntegerChars(m, decimals_);
        if (i > budget) {
            // When the range is too wide but the value itself fits, the value is kept and only the
            // decimals are given up.
            if (IntegerChars(std::fabs(v), 0) > budget) {
                v = 0.0f;
                fromZero_ = true;
            }
            i = budget;
            decimals_ = 0;
            break;
        }
        if (budget - i < decimals_) {
            decimals_ = budget - i;
            // Measured again because fewer decimals can round up to one more digit: 9999.96 has
            // four integer digits with two decimals, but becomes 10000.0 with one.
            continue;
        }
        break;
    }
    // For -50 to 150 with three decimals, five digits leave room for two decimals, so the width is
    // 1 + 3 + 2 + 1 = 7 and the value 5 becomes "+005.00".
    const int width = (sign ? 1 : 0) + (decimals_ < 1 ? i : i + decimals_ + 1);
    text_ = framework::FormatString("%*.*f", width, decimals_, std::fabs(v));
    for (int k = 0; k < text_.Length() && text_.CharAt(k) == ' '; ++k) {
        text_.Delete(k, 1);
        text_.InsertChars(k, '0', 1);
    }
    // The width kept one extra column in front, so this replaces a padding zero and not a digit.
    if (sign) {
        text_.Delete(0, 1);
        text_.InsertChars(0, v < 0 ? '-' : '+', 1);
    }
    Layout();
}

// "012.34" gives the labels 0, 1, 2, .3 and 4 with the positions 0, 1, 2, 4 and 5.
void DigitEntry::Layout() {
    labels_.clear();
    positions_.clear();
    for (int k = 0; k < text_.Length() && static_cast<int>(labels_.size()) < kMaxKeys; ++k) {
        if (text_.CharAt(k) == '.' && k + 1 < text_.Length()) {
            labels_.push_back(text_.Mid(k, 2));
            positions_.push_back(k + 1);
            ++k;
        } else {
            labels_.push_back(text_.Mid(k, 1));
            positions_.push_back(k);
        }
    }
}

// There is no carry: stepping the 9 in "19" gives "10".
bool DigitEntry::Step(int key) {
    if (key < 0 || key >= static_cast<int>(positions_.size())) return false;
    const int at = positions_[static_cast<size_t>(key)];
    const char c = text_.CharAt(at);
    char next = '0';
    if (c >= '0' && c <= '8')
        next = static_cast<char>(c + 1);
    else if (c == '+')
        next = '-';
    else if (c == '-')
        next = '+';
    text_.Delete(at, 1);
    text_.InsertChars(at, next, 1);
    changed_ = true;
    Layout();
    return true;
}

// Reads back the text, so a start value of 1.26 shown with one decimal is accepted as 1.3 even if
// no key was pressed.
float DigitEntry::Value() const {
    return framework::TextToFloat(text_.c_str());
}

} // namespace edit

} // namespace frontpanel

// DigitEntry: the digit editor's model. A number is laid out as one soft
// key per character (a decimal point joined to the digit after it), each
// key stepping its digit; the budget is six keys, five digits and a sign
// for a signed range.
#pragma once

#include "framework/EString.h"

#include <vector>

namespace frontpanel {

namespace edit {

class DigitEntry {
public:
    static constexpr int kMaxKeys = 6;

    // Decimals are clamped to 0 to 6, then reduced to fit the budget.
    DigitEntry(float value, float low, float high, int decimals);

    const framework::EString& Text() const { return text_; }
    int Decimals() const { return decimals_; }
    // The label of each key, left to right.
    const std::vector<framework::EString>& Keys() const { return labels_; }
    // Steps the digit of a key ("9" -> "0", "+" <-> "-"); false outside.
    bool Step(int key);
    float Value() const;
    bool InRange() const { return Value() >= low_ && Value() <= high_; }
    // The starting value did not fit the budget: the text started from 0.
    bool StartedFromZero() const { return fromZero_; }
    bool Changed() const { return changed_; }
    // ENTR is offered for a value in range; a value the editor could not
    // show is never replaced by the untouched 0 it started from.
    bool canAccept() const { return InRange() && (!fromZero_ || changed_); }

private:
    void Layout();

    float low_;
    float high_;
    int decimals_;
    framework::EString text_;
    std::vector<framework::EString> labels_;
    std::vector<int> positions_; // text position of the digit each key steps
    bool fromZero_ = false;
    bool changed_ = false;
};

} // namespace edit

} // namespace frontpanel

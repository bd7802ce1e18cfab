// EscapeParser: splits the display's byte stream into characters, control
// bytes and escape sequences, keeping a cut-off sequence open across writes.
#pragma once

#include <cstdint>

namespace frontpanel {

struct DisplayItem {
    static constexpr int kMaxParams = 10;
    enum class Kind { Character, Control, Sequence };

    Kind kind = Kind::Character;
    uint8_t byte = 0;     // the character, the control byte or the command
    bool bracket = false; // a sequence of the ESC [ form
    int count = 0;        // parameters read
    int32_t params[kMaxParams] = {};

    // Missing parameters read as 0.
    int32_t Param(int index) const { return index < count ? params[index] : 0; }
};

class EscapeParser {
public:
    // Digits beyond this value saturate: no position or count comes near it.
    static constexpr int32_t kParamLimit = 999999;

    // Takes one byte; true when it completes an item, stored in `out`. NUL
    // bytes are padding and never produce an item.
    bool Feed(uint8_t byte, DisplayItem& out);
    // True while an escape sequence has begun but not yet ended.
    bool InSequence() const { return state_ != State::Ground; }
    void Reset() { state_ = State::Ground; }

private:
    enum class State { Ground, Escape, Params, ParamsFull };

    bool FeedGround(uint8_t byte, DisplayItem& out);
    bool FeedParams(uint8_t byte, DisplayItem& out);
    bool Finish(uint8_t command, DisplayItem& out);
    void CloseParam();

    State state_ = State::Ground;
    DisplayItem pending_;
    int32_t current_ = 0;
    bool digits_ = false;    // the open parameter has a digit
    bool separator_ = false; // a ';' has been read
};

} // namespace frontpanel

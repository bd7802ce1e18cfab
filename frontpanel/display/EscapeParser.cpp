/*
 * Drives a four-state machine with one byte at a time. Plain bytes leave Ground at once, while ESC
 * leads through Escape and Params, which gather numbers in pending_ until a command byte makes
 * Finish copy the item out. The half-read sequence lives in the members between calls, so one
 * parser must serve one stream.
 */
#include "frontpanel/display/EscapeParser.h"

namespace frontpanel {

namespace {

constexpr uint8_t kEsc = 27;

bool IsControl(uint8_t byte) {
    return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13;
}

bool IsDigit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

} // namespace

bool EscapeParser::Feed(uint8_t byte, DisplayItem& out) {
    if (byte == 0) return false;
    switch (state_) {
    case State::Ground:
        return FeedGround(byte, out);
    case State::Escape:
        if (byte != '[') return Finish(byte, out);
        pending_.bracket = true;
        state_ = State::Params;
        return false;
    case State::Params:
        return FeedParams(byte, out);
    case State::ParamsFull:
        return Finish(byte, out);
    }
    return false;
}

bool EscapeParser::FeedGround(uint8_t byte, DisplayItem& out) {
    if (byte == kEsc) {
        // Reset changes only the state, so what an abandoned sequence left behind is wiped here,
        // when the next one begins.
        pending_ = DisplayItem{};
        pending_.kind = DisplayItem::Kind::Sequence;
        current_ = 0;
        digits_ = false;
        separator_ = false;
        state_ = State::Escape;
        return false;
    }
    out = DisplayItem{};
    out.kind = IsControl(byte) ? DisplayItem::Kind::Control : DisplayItem::Kind::Character;
    out.byte = byte;
    return true;
}

bool EscapeParser::FeedParams(uint8_t byte, DisplayItem& out) {
    if (IsDigit(byte)) {
        const int32_t digit = byte - '0';
        // Testing before multiplying keeps the sum from overflowing: with 100000 open and a 5
        // arriving, 100000 is above (999999 - 5) / 10 = 99999, so the result is 999999.
        current_ = current_ > (kParamLimit - digit) / 10 ? kParamLimit : current_ * 10 + digit;
        digits_ = true;
        return false;
    }
    if (byte == ';') {
        CloseParam();
        separator_ = true;
        // The list is full: the next byte is the command, whatever it is.
        if (pending_.count == DisplayItem::kMaxParams) state_ = State::ParamsFull;
        return false;
    }
    // After a ';' an empty last parameter still counts: "ESC [ J" yields none, but "ESC [ 5 ; H"
    // yields 5 and 0.
    if (digits_ || separator_) CloseParam();
    return Finish(byte, out);
}

void EscapeParser::CloseParam() {
    if (pending_.count < DisplayItem::kMaxParams) pending_.params[pending_.count++] = current_;
    current_ = 0;
    digits_ = false;
}

bool EscapeParser::Finish(uint8_t command, DisplayItem& out) {
    pending_.byte = command;
    out = pending_;
    state_ = State::Ground;
    return true;
}

} // namespace frontpanel

/*
 * Parses translated tokens into a SimCommand and composes the simulator's texts. ParseSimCommand
 * puts a Cursor over the tokens; parseVerb takes the first and hands the rest to the parser for
 * that verb, which consumes tokens in order and returns false at the first mismatch. The text
 * functions work the other way, from values to lines, and share no state with the parser or each
 * other.
 */
#include "io/sim/SimCommand.h"

#include "framework/Format.h"
#include "io/channels/ChannelTexts.h"

namespace {

using Verb = SimCommand::Verb;

// A cursor over the tokens that reads past the end as "other".
class Cursor {
public:
    Cursor(const SimToken* tokens, int count) : tokens_(tokens), count_(count) {}
    const SimToken& peek() const { return pos_ < count_ ? tokens_[pos_] : other_; }
    const SimToken& take() {
        // The reference stays good after the step forward, since it points into the caller's array
        // or at other_, not at a temporary.
        const SimToken& t = peek();
        if (pos_ < count_) ++pos_;
        return t;
    }
    bool takeIf(int code) {
        if (peek().code != code) return false;
        // Needs no range check: past the end peek gives kOther, and no caller asks for that code.
        ++pos_;
        return true;
    }

private:
    const SimToken* tokens_;
    int count_;
    int pos_ = 0;
    SimToken other_{};
};

SimKind kindOf(int code) {
    switch (code) {
    case simcode::kAin:
        return SimKind::AnalogIn;
    case simcode::kAout:
        return SimKind::AnalogOut;
    case simcode::kDin:
        return SimKind::DigitalIn;
    case simcode::kDout:
        return SimKind::DigitalOut;
    default:
        return SimKind::None;
    }
}

// "channel [, num_channels]"; false when no integer starts it or a comma is
// not followed by an integer.
bool parseRange(Cursor& c, SimCommand& cmd) {
    if (c.peek().code != simcode::kInteger) return false;
    cmd.first = c.take().value;
    cmd.count = 1;
    if (c.takeIf(simcode::kComma)) {
        if (c.peek().code != simcode::kInteger) return false;
        // Any integer passes here, zero and negative ones included. "4, 3" gives first 4 and count
        // 3; "4" alone keeps count 1.
        cmd.count = c.take().value;
    }
    cmd.hasRange = true;
    return true;
}

bool parseOnOff(Cursor& c, bool& on) {
    if (c.takeIf(simcode::kOn))
        on = true;
    else if (c.takeIf(simcode::kOff))
        on = false;
    else
        return false;
    return true;
}

bool parseSet(Cursor& c, SimCommand& cmd) {
    cmd.kind = kindOf(c.take().code);
    // Only inputs can be set. "SET AIN 1, 4 = 250" gives first 1, count 4 and value 250, while
    // "SET DIN 2 = ON" leaves value at 0 and sets `on`.
    if (cmd.kind != SimKind::AnalogIn && cmd.kind != SimKind::DigitalIn) return false;
    if (!parseRange(c, cmd) || !c.takeIf(simcode::kEquals)) return false;
    if (cmd.kind == SimKind::DigitalIn) return parseOnOff(c, cmd.on);
    if (c.peek().code != simcode::kInteger) return false;
    cmd.value = c.take().value;
    return true;
}

bool parseAudit(Cursor& c, SimCommand& cmd) {
    cmd.kind = kindOf(c.take().code);
    if (cmd.kind != SimKind::AnalogOut && cmd.kind != SimKind::DigitalOut) return false;
    // The order of the && chain is the order of the tokens, as each call consumes what it matches.
    return parseRange(c, cmd) && c.takeIf(simcode::kEquals) && parseOnOff(c, cmd.on);
}

bool parsePrint(Cursor& c, SimCommand& cmd) {
    // Only peeked at, because after a bare PRINT this is the end of the line, which
    // ParseSimCommand still has to find.
    cmd.kind = kindOf(c.peek().code);
    if (cmd.kind == SimKind::None) return true;
    c.take();
    if (c.peek().code == simcode::kInteger) return parseRange(c, cmd);
    // A kind without a channel leaves hasRange false, which tells it apart from a range. Some
    // other token here is not refused yet; the end-of-line test in ParseSimCommand does that.
    return true;
}

bool parseVerb(Cursor& c, SimCommand& cmd) {
    switch (c.take().code) {
    case simcode::kHelp:
        cmd.verb = Verb::Help;
        return true;
    case simcode::kSet:
        cmd.verb = Verb::Set;
        return parseSet(c, cmd);
    case simcode::kAudit:
        cmd.verb = Verb::Audit;
        return parseAudit(c, cmd);
    case simcode::kPrint:
        cmd.verb = Verb::Print;
        return parsePrint(c, cmd);
    case simcode::kTimestamp:
        cmd.verb = Verb::Timestamp;
        return parseOnOff(c, cmd.on);
    default:
        return false;
    }
}

const char* onOff(bool on) {
    return on ? "ON" : "OFF";
}

} // namespace

SimCommand ParseSimCommand(const SimToken* tokens, int count) {
    if (tokens == nullptr || count <= 0) return {};
    Cursor c(tokens, count);
    SimCommand cmd;
    // On failure a fresh command is returned, not cmd, whose verb is set before its arguments are
    // parsed and would make it look valid. Surplus tokens fail here too, but those after the end
    // of the line are not looked at.
    if (!parseVerb(c, cmd) || !c.takeIf(simcode::kEndOfLine)) return {};
    return cmd;
}

const char* SimKindLabel(SimKind kind) {
    switch (kind) {
    case SimKind::AnalogIn:
        return "AIN";
    case SimKind::AnalogOut:
        return "AOUT";
    case SimKind::DigitalIn:
        return "DIN";
    case SimKind::DigitalOut:
        return "DOUT";
    default:
        return "";
    }
}

EString SimHelpText(const EString& device) {
    static const char* const kLines[] = {
        "Simulator commands:",
        "  %S HELP - prints this help information",
        "  %S SET AIN channel [, num_channels] = value",
        "    - sets analog input channel(s) to specified value",
        "  %S SET DIN channel [, num_channels] = ON | OFF",
        "    - sets digital input channel(s) to specified value",
        "  %S AUDIT AOUT | DOUT channel [, num_channels] = ON | OFF",
        "    - turn auditing on or off for specified output channel(s)",
        "  %S PRINT [ AIN | AOUT | DIN | DOUT [ channel [, num_channels]]]",
        "    - prints current status of channel(s)",
        "  %S TIMESTAMP ON | OFF",
        "    - enables/disables time stamps on audit messages",
    };
    EString out;
    for (const char* line : kLines) {
        // Each line is a format string with the device name as its one argument, so a new help
        // line may hold at most one %S.
        out += FormatString(line, device);
        out.AppendLine();
    }
    return out;
}

EString SimPrintLine(const EString& device, SimKind kind, int channel, int32_t value,
                     bool audited) {
    // `audited` appears for the two output kinds only; inputs ignore it. For digital kinds a value
    // of 5 prints as ON just as 1 does.
    switch (kind) {
    case SimKind::AnalogIn:
        return FormatString("%S PRINT AIN %d = %ld\r\n", device, channel, value);
    case SimKind::AnalogOut:
        return FormatString("%S PRINT AOUT %d = %ld, AUDIT = %S\r\n", device, channel, value,
                            EString(onOff(audited)));
    case SimKind::DigitalIn:
        return FormatString("%S PRINT DIN %d = %S\r\n", device, channel,
                            EString(onOff(value != 0)));
    case SimKind::DigitalOut:
        return FormatString("%S PRINT DOUT %d = %S, AUDIT = %S\r\n", device, channel,
                            EString(onOff(value != 0)), EString(onOff(audited)));
    default:
        return EString();
    }
}

EString SimAuditLine(const SimAuditEntry& e) {
    EString line;
    // ON or OFF comes from the text table here, whereas SimPrintLine uses the fixed words of
    // onOff.
    if (e.digital)
        line = FormatString("%S AUDIT DOUT %d = %T\r\n", e.device, e.channel,
                            static_cast<int>(iotext::OnOff(e.value != 0)), 0);
    else
        line = FormatString("%S AUDIT AOUT %d = %ld\r\n", e.device, e.channel, e.value);
    if (!e.stamped) return line;
    // The stamp is the time stored in the entry. The clock is not read here, so a line that waited
    // in a queue does not show when it was written.
    EString stamped = e.when.DateText(5);
    stamped += ' ';
    stamped += line;
    return stamped;
}

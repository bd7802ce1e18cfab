/*
 * Turns a line of simulator codes into a SimCommand by descending through small parse functions,
 * and composes the help, print and audit texts. ParseSimCommand wraps the tokens in a cursor,
 * ParseVerb picks the branch for the first token, and each branch consumes what its verb requires
 * while filling the command. A branch that fails may leave fields half set, so ParseSimCommand
 * then returns a fresh invalid command instead. Nothing is kept between calls.
 */
#include "io/sim/SimCommand.h"

#include "framework/Format.h"
#include "io/channels/ChannelTexts.h"

namespace io {

namespace {

using Verb = SimCommand::Verb;

// A cursor over the tokens that reads past the end as "other".
class Cursor {
public:
    Cursor(const SimToken* tokens, int count) : tokens_(tokens), count_(count) {}
    // Past the end this yields the code kOther, which no grammar rule accepts, so the rules need
    // no length checks of their own.
    const SimToken& Peek() const { return pos_ < count_ ? tokens_[pos_] : other_; }
    const SimToken& Take() {
        const SimToken& t = Peek();
        if (pos_ < count_) ++pos_;
        return t;
    }
    // Consumes the token only on a match, so a caller can try one code after another on the same
    // token. It may advance unchecked because no caller asks for kOther, the one code Peek gives
    // past the end.
    bool TakeIf(int code) {
        if (Peek().code != code) return false;
        ++pos_;
        return true;
    }

private:
    const SimToken* tokens_;
    int count_;
    int pos_ = 0;
    SimToken other_{};
};

SimKind KindOf(int code) {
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
bool ParseRange(Cursor& c, SimCommand& cmd) {
    // The tokens 3 , 4 give first = 3 and count = 4, while a lone 3 gives count = 1. hasRange is
    // set only once the whole range has been read.
    if (c.Peek().code != simcode::kInteger) return false;
    cmd.first = c.Take().value;
    cmd.count = 1;
    if (c.TakeIf(simcode::kComma)) {
        if (c.Peek().code != simcode::kInteger) return false;
        cmd.count = c.Take().value;
    }
    cmd.hasRange = true;
    return true;
}

bool ParseOnOff(Cursor& c, bool& on) {
    if (c.TakeIf(simcode::kOn))
        on = true;
    else if (c.TakeIf(simcode::kOff))
        on = false;
    else
        return false;
    return true;
}

bool ParseSet(Cursor& c, SimCommand& cmd) {
    cmd.kind = KindOf(c.Take().code);
    // Only inputs can be set. KindOf gives None for a token that names no kind, so that is refused
    // here too.
    if (cmd.kind != SimKind::AnalogIn && cmd.kind != SimKind::DigitalIn) return false;
    if (!ParseRange(c, cmd) || !c.TakeIf(simcode::kEquals)) return false;
    // Digital inputs take ON or OFF into cmd.on; the integer read below goes to cmd.value for
    // analog inputs.
    if (cmd.kind == SimKind::DigitalIn) return ParseOnOff(c, cmd.on);
    if (c.Peek().code != simcode::kInteger) return false;
    cmd.value = c.Take().value;
    return true;
}

bool ParseAudit(Cursor& c, SimCommand& cmd) {
    cmd.kind = KindOf(c.Take().code);
    // Auditing is accepted for outputs only, the mirror of the check in ParseSet.
    if (cmd.kind != SimKind::AnalogOut && cmd.kind != SimKind::DigitalOut) return false;
    return ParseRange(c, cmd) && c.TakeIf(simcode::kEquals) && ParseOnOff(c, cmd.on);
}

bool ParsePrint(Cursor& c, SimCommand& cmd) {
    // Peek rather than Take: in a bare PRINT this token is the end of line, which ParseSimCommand
    // still has to consume.
    cmd.kind = KindOf(c.Peek().code);
    if (cmd.kind == SimKind::None) return true;
    c.Take();
    // Without an integer hasRange stays false. A stray token such as a comma is left for the
    // end-of-line check to refuse.
    if (c.Peek().code == simcode::kInteger) return ParseRange(c, cmd);
    return true;
}

bool ParseVerb(Cursor& c, SimCommand& cmd) {
    switch (c.Take().code) {
    case simcode::kHelp:
        cmd.verb = Verb::Help;
        return true;
    case simcode::kSet:
        cmd.verb = Verb::Set;
        return ParseSet(c, cmd);
    case simcode::kAudit:
        cmd.verb = Verb::Audit;
        return ParseAudit(c, cmd);
    case simcode::kPrint:
        cmd.verb = Verb::Print;
        return ParsePrint(c, cmd);
    case simcode::kTimestamp:
        cmd.verb = Verb::Timestamp;
        return ParseOnOff(c, cmd.on);
    default:
        return false;
    }
}

const char* OnOff(bool on) {
    return on ? "ON" : "OFF";
}

} // namespace

SimCommand ParseSimCommand(const SimToken* tokens, int count) {
    if (tokens == nullptr || count <= 0) return {};
    Cursor c(tokens, count);
    SimCommand cmd;
    // Trailing tokens invalidate the whole command: SET AIN 3 = 5 6 is refused rather than run as
    // SET AIN 3 = 5.
    if (!ParseVerb(c, cmd) || !c.TakeIf(simcode::kEndOfLine)) return {};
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

framework::EString SimHelpText(const framework::EString& device) {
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
    framework::EString out;
    for (const char* line : kLines) {
        out += framework::FormatString(line, device);
        out.AppendLine();
    }
    return out;
}

framework::EString SimPrintLine(const framework::EString& device, SimKind kind, int channel,
                                int32_t value, bool audited) {
    // The audited flag matters for the output kinds only; None gives an empty text.
    switch (kind) {
    case SimKind::AnalogIn:
        return framework::FormatString("%S PRINT AIN %d = %ld\r\n", device, channel, value);
    case SimKind::AnalogOut:
        return framework::FormatString("%S PRINT AOUT %d = %ld, AUDIT = %S\r\n", device, channel,
                                       value, framework::EString(OnOff(audited)));
    case SimKind::DigitalIn:
        return framework::FormatString("%S PRINT DIN %d = %S\r\n", device, channel,
                                       framework::EString(OnOff(value != 0)));
    case SimKind::DigitalOut:
        return framework::FormatString("%S PRINT DOUT %d = %S, AUDIT = %S\r\n", device, channel,
                                       framework::EString(OnOff(value != 0)),
                                       framework::EString(OnOff(audited)));
    default:
        return framework::EString();
    }
}

framework::EString SimAuditLine(const SimAuditEntry& e) {
    framework::EString line;
    if (e.digital)
        line = framework::FormatString("%S AUDIT DOUT %d = %T\r\n", e.device, e.channel,
                                       static_cast<int>(text::OnOff(e.value != 0)), 0);
    else
        line = framework::FormatString("%S AUDIT AOUT %d = %ld\r\n", e.device, e.channel, e.value);
    // The line already ends in CR LF, so the stamp goes in front, parted by a space.
    if (!e.stamped) return line;
    framework::EString stamped = e.when.DateText(5);
    stamped += ' ';
    stamped += line;
    return stamped;
}

} // namespace io

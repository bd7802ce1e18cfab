/*
 * Turns a line of tokens into a PlantCommand by descent over a fixed list. ReadPlantCommand
 * collects the tokens, and ParsePlantCommand walks them with a Cursor through ParseBody, which
 * hands ranges and values to its helpers. A rule that fails, or tokens left over, gives a default
 * command, whose verb is Invalid. Whether a parameter or channel exists is left to Plant, which
 * also uses the help text and the wildcard match here.
 */
#include "io/plant/PlantCommand.h"

#include "io/sim/SimTokens.h"

#include <cctype>
#include <cstdlib>

namespace plant {
namespace {

using Verb = PlantCommand::Verb;
using Target = PlantCommand::Target;
using ValueKind = PlantCommand::ValueKind;

// A cursor over the tokens; past the end it reads the end of the line.
class Cursor {
public:
    Cursor(const PlantToken* t, int n) : t_(t), n_(n) {}
    const PlantToken& Peek() const { return i_ < n_ ? t_[i_] : end_; }
    int Code() const { return Peek().code; }
    const PlantToken& Take() { return i_ < n_ ? t_[i_++] : end_; }
    bool Accept(int code) {
        if (this->Code() != code) return false;
        ++i_;
        return true;
    }
    // The cursor must stand on the last token and that token must be the end of the line, so RESET
    // 5 fails: the cursor is still on the 5.
    bool AtEnd() const { return i_ == n_ - 1 && Code() == io::simtok::kEndOfLine; }

private:
    const PlantToken* t_;
    int n_;
    int i_ = 0;
    // Stands in for tokens past the list. No rule accepts its code, so a short list fails instead
    // of being read beyond its end.
    PlantToken end_{io::simtok::kUnrecognised, 0, {}};
};

// AIN 4 gives first 4 and count 1; AIN 4, 3 gives first 4 and count 3. The bounds are checked by
// Plant::Clear and Plant::PrintInputs, not here.
bool ParseRange(Cursor& c, PlantCommand& cmd) {
    if (c.Code() != io::simtok::kInteger) return false;
    cmd.first = c.Take().integer;
    cmd.count = 1;
    cmd.hasRange = true;
    if (c.Accept(io::simtok::kComma)) {
        if (c.Code() != io::simtok::kInteger) return false;
        cmd.count = c.Take().integer;
    }
    return true;
}

bool ParseValue(Cursor& c, PlantCommand& cmd) {
    const PlantToken& t = c.Take();
    switch (t.code) {
    case io::simtok::kInteger:
        cmd.valueKind = ValueKind::Number;
        cmd.number = t.integer;
        return true;
    case io::simtok::kReal: {
        char* end = nullptr;
        cmd.number = std::strtod(t.text.c_str(), &end);
        cmd.valueKind = ValueKind::Number;
        // The whole text has to be a number: 2.5x stops at the x and is refused, and so is a text
        // where nothing converts.
        return end != t.text.c_str() && *end == '\0';
    }
    case io::simtok::kOn:
    case io::simtok::kOff:
        cmd.valueKind = ValueKind::Switch;
        cmd.on = t.code == io::simtok::kOn;
        return true;
    case io::simtok::kString:
        cmd.valueKind = ValueKind::Text;
        cmd.text = t.text;
        return true;
    default:
        return false;
    }
}

// On failure cmd may be half filled, so the caller must discard it.
bool ParseBody(Cursor& c, PlantCommand& cmd) {
    switch (c.Take().code) {
    case io::simtok::kHelp:
        cmd.verb = Verb::Help;
        return true;
    case io::simtok::kReset:
        cmd.verb = Verb::Reset;
        return true;
    case io::simtok::kMode:
        cmd.verb = Verb::Mode;
        // Read before Accept moves past the token; OFF leaves it false.
        cmd.on = c.Code() == io::simtok::kOn;
        return c.Accept(io::simtok::kOn) || c.Accept(io::simtok::kOff);
    case io::simtok::kSet:
        cmd.verb = Verb::Set;
        cmd.target = Target::Name;
        if (c.Code() != io::simtok::kString) return false;
        cmd.name = c.Take().text;
        // The kind of the value is kept as written and compared with the parameter's kind later,
        // in Plant::Set.
        return c.Accept(io::simtok::kEquals) && ParseValue(c, cmd);
    case io::simtok::kClear:
        cmd.verb = Verb::Clear;
        if (c.Accept(io::simtok::kAll)) {
            cmd.target = Target::All;
            return true;
        }
        if (c.Accept(io::simtok::kAin)) {
            cmd.target = Target::Inputs;
            return ParseRange(c, cmd);
        }
        cmd.target = Target::Name;
        if (c.Code() != io::simtok::kString) return false;
        cmd.name = c.Take().text;
        return true;
    case io::simtok::kPrint:
        cmd.verb = Verb::Print;
        // PRINT alone leaves the target at None, which Plant::Print takes as the pattern "*".
        if (c.Code() == io::simtok::kString) {
            cmd.target = Target::Name;
            cmd.name = c.Take().text;
        } else if (c.Accept(io::simtok::kAin)) {
            cmd.target = Target::Inputs;
            // Without a channel hasRange stays false, and PrintInputs then shows the full set of
            // inputs.
            if (c.Code() == io::simtok::kInteger) return ParseRange(c, cmd);
        }
        return true;
    default:
        return false;
    }
}

} // namespace

PlantCommand ParsePlantCommand(const PlantToken* tokens, int count) {
    PlantCommand cmd;
    Cursor c(tokens, count);
    if (!ParseBody(c, cmd) || !c.AtEnd()) return PlantCommand{};
    return cmd;
}

// The longest valid form, CLEAR or PRINT with AIN, a channel, a comma and a count, takes six
// tokens with the end of the line, so the list of eight is enough. A longer line fills the list
// and fails at AtEnd.
PlantCommand ReadPlantCommand(io::SimTokenSource& tokens) {
    PlantToken list[kPlantMaxTokens];
    int n = 0;
    while (n < kPlantMaxTokens) {
        PlantToken& t = list[n++];
        t.code = tokens.Advance();
        if (t.code == io::simtok::kInteger) t.integer = tokens.Integer();
        if (t.code == io::simtok::kString || t.code == io::simtok::kReal)
            t.text = tokens.Text().c_str();
        // Nothing after an unrecognised token is read, as the command is already invalid.
        if (t.code == io::simtok::kEndOfLine || t.code == io::simtok::kUnrecognised) break;
    }
    return ParsePlantCommand(list, n);
}

framework::EString PlantHelpText(const framework::EString& device) {
    static const char* const kLines[] = {
        "Plant model commands:",
        "  %S HELP - prints this help information",
        "  %S MODE ON | OFF",
        "    - runs or freezes the closed-loop plant model",
        "  %S SET \"parameter\" = value | ON | OFF | \"text\"",
        "    - sets a plant parameter or fault",
        "  %S CLEAR \"parameter\" | AIN channel [, num_channels] | ALL",
        "    - restores a default, releases pinned inputs, or both for all",
        "  %S PRINT [ \"pattern\" | AIN [ channel [, num_channels]]]",
        "    - prints parameters and plant state, or the modelled inputs",
        "  %S RESET",
        "    - restarts the plant from cold",
    };
    std::string out;
    const std::string name = device.c_str();
    for (const char* line : kLines) {
        std::string l = line;
        // Replaces one %S, which is enough because no line above holds more than one; the heading
        // has none.
        const size_t at = l.find("%S");
        if (at != std::string::npos) l.replace(at, 2, name);
        out += l + "\r\n";
    }
    return framework::EString(out.c_str());
}

// Greedy match with one point of return: star is the last "*" met and mark the place in the name
// where its run ends. On a mismatch that star takes one more character and matching resumes behind
// it. With "*.FAIL" and "PERM.FAIL" the star grows four times, over PERM, and the rest then
// matches.
bool PlantNameMatches(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match nothing at all; other leftover characters mean no
    // match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace plant

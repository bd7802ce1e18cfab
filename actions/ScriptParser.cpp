/*
 * Turns the tokens of remote commands into action objects and sequences, without running or
 * storing them. Both token sources keep one token current, and ActionReader and UploadReader pull
 * from either through the ScriptTokens interface. UploadReader reads the sequence grammar and
 * calls ParseAction for each step line. A reader starts on a token that is already current, so
 * whoever goes on looks at Code() before calling Next(); one Next() too many loses a token. Errors
 * are counted together with a token text that locates them.
 */
#include "actions/ScriptParser.h"

#include "actions/ActionPlant.h"
#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "framework/DateTime.h"
#include "framework/NamedObject.h"
#include "ids/KeywordTokens.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/TokenStream.h"
#include "remote/Tokenizer.h"

#include <cmath>
#include <set>

namespace actions {

namespace kw {
using namespace ::ids::kw;
// Constants rather than variables, so that GetSequence can use them as case labels.
constexpr int kCCInput = ::ids::kw::kCcInput;
constexpr int kCCOutput = ::ids::kw::kCcOutput;
} // namespace kw

namespace tok = remote::tok;

// Token sources.

StreamTokens::StreamTokens(remote::TokenStream& stream, int timeoutMs, bool multiLine)
    : stream_(stream), timeoutMs_(timeoutMs), multiLine_(multiLine) {}

// In multi-line mode an end of line is returned only when the stream's last read was empty, so a
// silent sender ends the loop. In single-line mode the first code read is returned, whatever it
// is.
int StreamTokens::Next(int hint) {
    bool crossed = false;
    for (;;) {
        const int code = stream_.Next(multiLine_ ? timeoutMs_ : 0, hint);
        if (code != tok::kEndOfLine || !multiLine_ || stream_.LastReadEmpty()) {
            // A token counts as first on its line only if this call crossed a line end to reach
            // it.
            first_ = crossed && code != tok::kEndOfLine;
            return code;
        }
        crossed = true;
    }
}
int StreamTokens::Code() const {
    return stream_.Code();
}
framework::EString StreamTokens::Text() const {
    return stream_.Text();
}
int32_t StreamTokens::Integer() const {
    return stream_.Integer();
}
float StreamTokens::Real() const {
    return stream_.Real();
}
framework::NamedObject* StreamTokens::Object() const {
    return stream_.Object();
}
// A token from the middle of a line cannot go back, because the tokens before it have already been
// used.
void StreamTokens::GiveBackLine() {
    if (first_ && stream_.Code() != tok::kEndOfLine) stream_.KeepLine();
}

// Tokenizer that LineTokens feeds one line at a time, with words classified through the resolvers
// it was given.
class LineTokens::Scanner : public remote::Tokenizer {
public:
    Scanner(const remote::TokenVocabulary* v, const remote::NameResolvers* r)
        : Tokenizer(v, 200), resolvers_(r) {}

protected:
    bool ClassifyWord(const framework::EString& word, int& code,
                      framework::NamedObject*& object) override {
        // Without resolvers no word is known by name; with them, code 0 means the word was not
        // found.
        if (!resolvers_) return false;
        code = resolvers_->Resolve(word, object);
        return code != 0;
    }

private:
    // Not owned; it may be null and otherwise must outlive the scanner.
    const remote::NameResolvers* resolvers_;
};

LineTokens::LineTokens(std::vector<std::string> lines, const remote::TokenVocabulary* vocabulary,
                       const remote::NameResolvers* resolvers, bool multiLine)
    : lines_(std::move(lines)), scanner_(std::make_unique<Scanner>(vocabulary, resolvers)),
      multiLine_(multiLine) {}

// Defined here because unique_ptr needs the complete Scanner type to delete it.
LineTokens::~LineTokens() = default;

int LineTokens::Next(int hint) {
    bool crossed = false;
    for (;;) {
        if (!lineOpen_) {
            if (next_ >= lines_.size()) {
                // Scanning an empty line replaces the last token of the input, so Code() and
                // Text() do not go on reporting it. Further calls do the same again.
                scanner_->SetLine({});
                first_ = false;
                return scanner_->Scan(hint);
            }
            scanner_->SetLine(lines_[next_++]);
            lineOpen_ = true;
            // Set whenever this call opens a line, so the very first token of the input also
            // counts as first on its line, unlike in StreamTokens.
            crossed = true;
        }
        const int code = scanner_->Scan(hint);
        if (code == tok::kUnrecognized) {
            // An unrecognized token keeps the position: skip the line's rest
            // after reporting it once.
            lineOpen_ = false;
            first_ = crossed;
            return code;
        }
        if (code != tok::kEndOfLine) {
            first_ = crossed;
            return code;
        }
        // The line is used up. Single-line mode reports its end and the next call opens the
        // following line; multi-line mode goes straight on to it, which also passes over blank
        // lines.
        lineOpen_ = false;
        if (!multiLine_) {
            first_ = false;
            return code;
        }
    }
}
int LineTokens::Code() const {
    return scanner_->Code();
}
framework::EString LineTokens::Text() const {
    return scanner_->Text();
}
int32_t LineTokens::Integer() const {
    return scanner_->Integer();
}
float LineTokens::Real() const {
    return scanner_->Real();
}
framework::NamedObject* LineTokens::Object() const {
    return scanner_->Object();
}

// Action lines.

namespace {

// Writes through to the counter and text of the result it was built on, so it must not outlive
// that result. Adding X and then Y to an empty one gives a count of 2 and "X, Y".
struct Errors {
    int& count;
    framework::EString& locations;
    void Add(const framework::EString& where) {
        ++count;
        if (!locations.IsEmpty()) locations += ", ";
        locations += where;
    }
};

// A token without an object gives 0, so callers can compare ids without a null check.
int ObjectId(const ScriptTokens& t) {
    return t.Object() ? t.Object()->Id() : 0;
}

bool IsType(const ScriptTokens& t, uint16_t classId) {
    return t.Code() == tok::kActionKeyword && ObjectId(t) == classId;
}

// Reads one action into the caller's ParsedAction. Each branch sets out_.action last, after
// everything it needs has been read, so a failure on the way leaves it null.
class ActionReader {
public:
    ActionReader(ScriptTokens& t, ActionContext context, bool dual, int origin, ParsedAction& out)
        : t_(t), context_(context), dual_(dual), origin_(origin),
          out_(out), errors_{out.errors, out.locations} {}

    void Read() {
        // DELAY has a token code of its own instead of being an action keyword, so it is mapped to
        // the duration type here. Tokens that name no action become 0, which Allowed refuses.
        const int type = t_.Code() == kw::kDelay            ? classid::kDuration
                         : t_.Code() == tok::kActionKeyword ? ObjectId(t_)
                                                            : 0;
        if (!Allowed(type)) return Fail();
        switch (type) {
        case classid::kGenerate:
            return Generate();
        case classid::kGpt:
        case classid::kGptZ:
        case classid::kGptPreset:
            return Gpt(static_cast<uint16_t>(type));
        case classid::kManual:
            return Manual();
        case classid::kPurge:
            return Finish(std::make_unique<PurgeAction>(origin_), false, false);
        case classid::kStandby:
            // Standby has no options, but the token after it must still become current, as after
            // the other actions.
            t_.Next(tok::kHintReal);
            out_.action = std::make_unique<StandbyAction>(origin_);
            return;
        case classid::kExecSeq:
            return ExecSeq();
        case classid::kCCOutput:
            return CcOutput();
        case classid::kSelectOutput:
            return SelectOutput();
        case classid::kDuration:
            return Duration();
        default:
            return Fail();
        }
    }

private:
    // Runs before the switch, so the GptZ, Duration and SelectOutput branches are reached only
    // from step lines. A type that passes here can still end in the switch's default.
    bool Allowed(int type) const {
        if (type == 0) return false;
        if (context_ == ActionContext::Step) return true;
        return type != classid::kGptZ && type != classid::kDuration &&
               type != classid::kSelectOutput;
    }
    // Names the current token, so call it before reading any further.
    void Fail() { errors_.Add(t_.Text()); }

    // Changes v only on success. Infinite and not-a-number values are refused, which keeps them
    // out of flows, concentrations and delays.
    bool Real(float& v) {
        if (t_.Next(tok::kHintReal) != tok::kReal || !std::isfinite(t_.Real())) return false;
        v = t_.Real();
        return true;
    }
    // On a mismatch the token that was read stays current, so the Fail() that follows names it.
    bool Object(int code, int32_t& id) {
        if (t_.Next(tok::kHintReal) != code) return false;
        id = ObjectId(t_);
        return true;
    }
    // Reads a value and then its unit for a gas the caller already knows, and stores the value as
    // a fraction. The entry is left alone unless both were read.
    bool Conc(int32_t gas, GasEntry& e) {
        float v = 0.0f;
        int32_t unit = 0;
        if (!Real(v) || !Object(tok::kGasUnit, unit)) return false;
        e.unit = unit;
        e.gas = gas;
        e.fraction = Plant().FromUnit(gas, v, unit);
        return true;
    }

    // Options until a token that is none; the first error ends them.
    bool Options(bool flowAllowed, bool outputAllowed) {
        // A repeated option replaces the earlier one: the numbers 5 and then 6 leave flow_ at 6.
        for (;;) {
            const int code = t_.Next(tok::kHintReal);
            if (code == tok::kReal) {
                // The comma expression reports the error and returns false in one statement.
                if (!flowAllowed || !std::isfinite(t_.Real())) return Fail(), false;
                flow_ = t_.Real();
                continue;
            }
            // SELOUTPUT is an option only in a command. In a step line the same keyword ends the
            // options and becomes the start of the next step.
            if (IsType(t_, classid::kSelectOutput) && context_ == ActionContext::Command) {
                if (!outputAllowed || !dual_) return Fail(), false;
                if (t_.Next() != tok::kString) return Fail(), false;
                const framework::EString& letter = t_.Text();
                if (letter == "A")
                    out_.output = kOutputA;
                else if (letter == "B")
                    out_.output = kOutputB;
                else
                    return Fail(), false;
                continue;
            }
            return true;
        }
    }

    // If the options fail, the action passed in is destroyed here and out_.action stays null. The
    // cast gives null for a type that is not a GenAction, and no flow is set on it.
    void Finish(std::unique_ptr<BasicAction> action, bool flowAllowed, bool outputAllowed) {
        if (!Options(flowAllowed, outputAllowed)) return;
        if (auto* g = dynamic_cast<GenAction*>(action.get())) g->SetTotalFlow(flow_);
        out_.action = std::move(action);
    }

    // Takes either the zero gas by name alone or a value, a unit and a gas. In 400 PPB O3 5 the
    // target is 400 PPB of O3, and Options reads the 5 as total flow.
    void Generate() {
        GasEntry target;
        target.unit = unitcode::kPPB;
        const int code = t_.Next(tok::kHintReal);
        if (code == tok::kGasName && ObjectId(t_) == gascode::kZero) {
            target.gas = gascode::kZero;
        } else if (code == tok::kReal && std::isfinite(t_.Real())) {
            // Copied now because the unit and gas tokens will replace the current one, and the
            // conversion needs the gas, which comes last.
            const float v = t_.Real();
            int32_t unit = 0, gas = 0;
            if (!Object(tok::kGasUnit, unit) || !Object(tok::kGasName, gas)) return Fail();
            target.unit = unit;
            target.gas = gas;
            target.fraction = Plant().FromUnit(gas, v, unit);
        } else {
            return Fail();
        }
        Finish(std::make_unique<GenAction>(origin_, target, -1.0f), true, true);
    }

    // The two concentrations carry no gas names and are told apart by order alone, NO first and O3
    // second. A third number is the total flow.
    void Gpt(uint16_t type) {
        GasEntry no, ozone;
        if (!Conc(gascode::kNO, no) || !Conc(gascode::kO3, ozone)) return Fail();
        std::unique_ptr<BasicAction> a;
        if (type == classid::kGpt)
            a = std::make_unique<GptAction>(origin_, no, ozone, -1.0f);
        else if (type == classid::kGptZ)
            a = std::make_unique<GptZAction>(origin_, no, ozone, -1.0f);
        else
            a = std::make_unique<GptPresetAction>(origin_, no, ozone, -1.0f);
        Finish(std::move(a), true, true);
    }

    void Manual() {
        int32_t gas = 0;
        float source = 0.0f, diluent = 0.0f, value = 0.0f;
        if (!Object(tok::kGasName, gas) || !Real(source) || !Real(diluent)) return Fail();
        int32_t mode = 0;
        switch (t_.Next()) {
        case kw::kOff:
            mode = o3mode::kOff;
            break;
        case kw::kConst:
            mode = o3mode::kConst;
            break;
        case kw::kRef:
            mode = o3mode::kRef;
            break;
        case kw::kBench:
            mode = o3mode::kBench;
            break;
        default:
            return Fail();
        }
        // Every mode but OFF needs a number of its own. Options is called with no flow allowed, so
        // a number after OFF, or a second one after another mode, is an error.
        if (mode != o3mode::kOff && !Real(value)) return Fail();
        if (!Options(false, true)) return;
        out_.action = std::make_unique<ManualAction>(origin_, gas, source, diluent, mode, value);
    }

    void ExecSeq() {
        const int code = t_.Next();
        // A name made of digits arrives as an integer token, so both codes are accepted and the
        // text is kept, not the number. It is copied because Options moves on to other tokens.
        if (code != tok::kString && code != tok::kInteger) return Fail();
        const framework::EString name = t_.Text();
        if (!Options(false, true)) return;
        out_.action = std::make_unique<ExecSeqAction>(origin_, name);
    }

    void CcOutput() {
        CCPattern pattern;
        const int code = t_.Next();
        if (code == kw::kDisabled) {
            // UploadReader::Pattern passes false as the second argument for the same keyword.
            pattern = CCPattern(0, true); // the all-open pattern, written
        } else if (code != tok::kString || !pattern.ParseDigits(t_.Text())) {
            return Fail();
        }
        // What follows the pattern is not judged here; it is left current for the caller.
        t_.Next(tok::kHintReal);
        out_.action = std::make_unique<CCOutputAction>(origin_, pattern);
    }

    // The step form, where choosing an output is an action in itself. In a command, Options puts
    // the choice into out_.output beside another action.
    void SelectOutput() {
        if (t_.Next() != tok::kString) return Fail();
        const framework::EString& letter = t_.Text();
        int32_t output = 0;
        if (letter == "A")
            output = kOutputA;
        else if (letter == "B")
            output = kOutputB;
        else
            return Fail();
        t_.Next(tok::kHintReal);
        out_.action = std::make_unique<SelectOutputAction>(origin_, output);
    }

    // Serves both the duration keyword and DELAY, since Read maps them to one type.
    void Duration() {
        float minutes = 0.0f;
        if (!Real(minutes)) return Fail();
        t_.Next(tok::kHintReal);
        out_.action = std::make_unique<DelayAction>(origin_, minutes);
    }

    ScriptTokens& t_;
    ActionContext context_;
    bool dual_;
    int origin_;
    ParsedAction& out_;
    Errors errors_;
    // Stays at -1, the value the constructors are also given, when no number follows the action.
    float flow_ = -1.0f;
};

} // namespace

ParsedAction ParseAction(ScriptTokens& tokens, ActionContext context, bool dualOutput, int origin) {
    ParsedAction out;
    ActionReader(tokens, context, dualOutput, origin, out).Read();
    // Lets callers rely on a null action whenever an error was counted.
    if (out.errors > 0) out.action.reset();
    return out;
}

// Uploads.

namespace {

// Reads the upload grammar from the outside in: the list, its sequences, their properties, their
// steps. The inner methods return false at a token that does not fit; some have counted an error
// by then and others have not, which is why List and Add compare error counts before adding one.
class UploadReader {
public:
    UploadReader(ScriptTokens& t, UploadResult& r) : t_(t), r_(r), errors_{r.errors, r.locations} {}

    void Read() {
        // Any other starting token leaves the kind at None and counts no error.
        switch (t_.Code()) {
        case kw::kSeqDelete:
            return Deletes();
        case kw::kSeqListBegin:
            return List();
        case kw::kSeqBegin:
            return Add();
        default:
            return;
        }
    }

private:
    void Deletes() {
        r_.kind = UploadKind::Delete;
        // The first token that is not a string ends the names and stays current. No names at all
        // gives an empty deleteNames and no error.
        while (t_.Next() == tok::kString)
            r_.deleteNames.push_back(t_.Text());
    }

    void List() {
        r_.kind = UploadKind::List;
        t_.Next();
        const int before = r_.errors;
        while (t_.Code() == kw::kSeqBegin) {
            if (!GetSequence()) break;
            // GetSequence leaves SEQEND current, so step past it to see whether another sequence
            // follows.
            t_.Next();
        }
        if (t_.Code() == kw::kSeqListEnd) {
            t_.Next(); // consumed: what follows belongs to the next command
            return;
        }
        // Skipped if an error was already counted in this list, so that one failure is not
        // reported twice.
        if (r_.errors == before) errors_.Add(Where());
    }

    void Add() {
        r_.kind = UploadKind::Add;
        int before = r_.errors;
        if (!GetSequence()) {
            if (r_.errors == before) errors_.Add(Where());
            return;
        }
        // SEQEND is current here. The first token other than SEQBEGIN ends the upload and stays
        // current.
        while (t_.Next() == kw::kSeqBegin) {
            before = r_.errors;
            if (!GetSequence()) {
                // Those before it still apply; this one is reported.
                Errors late{r_.lateErrors, r_.lateLocations};
                if (r_.errors == before) late.Add(Where());
                return;
            }
        }
    }

    framework::EString Where() const {
        return t_.Code() == tok::kEndOfLine ? framework::EString("end of input") : t_.Text();
    }

    // The current token is SEQBEGIN; true when SEQEND closed the sequence
    // (it stays current).
    bool GetSequence() {
        // The name must come before any property. The test stops at the first token that does not
        // fit, so Where() can name it.
        if (t_.Next() != kw::kName || t_.Next() != tok::kString) return false;
        auto s = std::make_unique<Sequence>();
        s->SetPrimaryName(t_.Text());
        framework::EString key = t_.Text();
        key.ToUpper();
        // Only counts the error and reads on, so the rest of the sequence is still consumed. Cal
        // and CAL share the key CAL; the set knows the names of this upload, not those of stored
        // sequences.
        if (!names_.insert(key.Str()).second) errors_.Add(t_.Text()); // a name twice

        bool current = false; // whether the current token is still unread
        for (;;) {
            const int code = current ? t_.Code() : t_.Next();
            current = false;
            switch (code) {
            case kw::kSeqEnd:
                r_.sequences.push_back(std::move(s));
                return true;
            case kw::kRepeatCount:
                if (t_.Next() != tok::kInteger) return Error();
                // A count out of range is an error but still a well-formed property, so reading
                // goes on; a token of the wrong kind ends the sequence.
                if (t_.Integer() < 0 || t_.Integer() > Sequence::kMaxRepeat)
                    errors_.Add(t_.Text());
                else
                    s->SetRepeatCount(t_.Integer());
                break;
            case kw::kCCInput:
                if (!Pattern(s->ccInput)) return Error();
                break;
            case kw::kCCOutput:
                if (!Pattern(s->ccOutput)) return Error();
                break;
            case kw::kTimer: {
                const int v = t_.Next();
                if (v != kw::kEnabled && v != kw::kDisabled) return Error();
                s->timerEnabled = v == kw::kEnabled;
                break;
            }
            case kw::kTimerStart:
                if (!TimerStart(*s)) return Error();
                break;
            case kw::kTimerDelta:
                if (!TimerDelta(*s)) return Error();
                break;
            case kw::kStepBegin:
                // On success STEPEND is current and the loop's Next() moves past it. Error() is
                // not used on failure, because a bad step has already been counted by then.
                if (!Steps(*s)) return false;
                break;
            default:
                return false; // not a property: the sequence ends unclosed
            }
        }
    }

    bool Error() {
        errors_.Add(Where());
        return false;
    }

    // The caller's pattern changes only once a complete new one has been read.
    bool Pattern(CCPattern& out) {
        const int code = t_.Next();
        if (code == kw::kDisabled) {
            out = CCPattern(0, false);
            return true;
        }
        CCPattern p;
        if (code != tok::kString || !p.ParseDigits(t_.Text())) return false;
        out = p;
        return true;
    }

    bool Number(int32_t& v) {
        if (t_.Next() != tok::kInteger) return false;
        v = t_.Integer();
        return true;
    }
    bool Op(int code) { return t_.Next() == code; }

    // Reads month/day/year hour:minute. The result tells only whether the tokens had that form; a
    // date that SetDateTime refuses is counted as an error and the sequence is read on.
    bool TimerStart(Sequence& s) {
        int32_t month = 0, day = 0, year = 0, hour = 0, minute = 0;
        if (!Number(month)) return false;
        // Kept for the error text, since the current token is the minute by the time the date is
        // checked.
        const framework::EString first = t_.Text();
        if (!Op(tok::kSlash) || !Number(day) || !Op(tok::kSlash) || !Number(year) ||
            !Number(hour) || !Op(tok::kColon) || !Number(minute))
            return false;
        framework::DateTime when;
        if (!when.SetDateTime(year, month, day, hour, minute, 0))
            errors_.Add(first);
        else
            s.SetTimerStart(when.Seconds());
        return true;
    }

    bool TimerDelta(Sequence& s) {
        int32_t days = 0, hours = 0, minutes = 0;
        if (!Number(days)) return false;
        const framework::EString first = t_.Text();
        if (!Op(tok::kColon) || !Number(hours) || !Op(tok::kColon) || !Number(minutes))
            return false;
        // Summed in 64 bits because the days alone can exceed 32: 1:02:30 gives 86400 + 7200 +
        // 1800 = 95400, while 49711 days give 4295030400, more than UINT32_MAX.
        const int64_t total = int64_t{days} * 86400 + int64_t{hours} * 3600 + int64_t{minutes} * 60;
        // Each part is tested for its sign because the sum can hide it: -1 day and 25 hours would
        // come to 3600.
        if (days < 0 || hours < 0 || minutes < 0 || total > int64_t{UINT32_MAX})
            errors_.Add(first);
        else
            s.SetTimerDelta(static_cast<uint32_t>(total)); // 0 becomes one day
        return true;
    }

    // After STEPBEGIN: action lines until STEPEND.
    bool Steps(Sequence& s) {
        t_.Next();
        for (;;) {
            if (t_.Code() == kw::kStepEnd) return true;
            if (t_.Code() != tok::kActionKeyword && t_.Code() != kw::kDelay) return false;
            // Leaves the token after the step current, so the loop tests Code() again without a
            // Next() of its own.
            ParsedAction a = ParseAction(t_, ActionContext::Step, false, origin::kLocal);
            if (a.errors > 0 || !a.action) {
                // ParseAction counts into its own result, so its errors are merged here with the
                // separator that Errors uses.
                r_.errors += a.errors;
                if (!r_.locations.IsEmpty() && !a.locations.IsEmpty()) r_.locations += ", ";
                r_.locations += a.locations;
                return false;
            }
            // The sequence's list takes the step over, so the unique_ptr must let go of it.
            s.AddStep(a.action.release());
        }
    }

    ScriptTokens& t_;
    UploadResult& r_;
    Errors errors_;
    std::set<std::string> names_; // upper case: names compare without case
};

} // namespace

// Errors do not empty the result: sequences completed before a failure are still in it, so check
// the error counts before using them.
UploadResult ParseUpload(ScriptTokens& tokens) {
    UploadResult r;
    UploadReader(tokens, r).Read();
    return r;
}

} // namespace actions

// The readers of the remote action language: one action line (the C
// command and the step lines of a script) and a whole sequence upload
// (SEQLISTBEGIN, SEQBEGIN, SEQDELETE). Pure parsers over a token source:
// they read tokens and build objects, and never lock, store or write.
#pragma once

#include "actions/Sequence.h"
#include "framework/EString.h"
#include "framework/Forward.h"
#include "remote/Forward.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace actions {

class BasicAction;

// Where the parsers read tokens.
class ScriptTokens {
public:
    virtual ~ScriptTokens() = default;
    // Makes the next token current and returns its code; kEndOfLine when
    // the source has no more (a time-out). Script readers cross line ends.
    virtual int Next(int hint = 0) = 0;
    virtual int Code() const = 0;
    virtual framework::EString Text() const = 0;
    virtual int32_t Integer() const = 0;
    virtual float Real() const = 0;
    virtual framework::NamedObject* Object() const = 0;
    // Whether the current token began its line.
    virtual bool FirstOnLine() const = 0;
};

// Tokens of a protocol's stream: each awaited at most timeoutMs; line ends
// are crossed in multi-line mode and skipped otherwise.
class StreamTokens : public ScriptTokens {
public:
    StreamTokens(remote::TokenStream& stream, int timeoutMs, bool multiLine);
    int Next(int hint = 0) override;
    int Code() const override;
    framework::EString Text() const override;
    int32_t Integer() const override;
    float Real() const override;
    framework::NamedObject* Object() const override;
    bool FirstOnLine() const override { return first_; }
    // Hands an unused current token that began its line back to the
    // protocol, which then reads that line as the next command.
    void GiveBackLine();

private:
    remote::TokenStream& stream_;
    int timeoutMs_;
    bool multiLine_;
    bool first_ = false;
};

// Tokens of a list of lines (tests, fuzzing), names found by `resolvers`.
class LineTokens : public ScriptTokens {
public:
    LineTokens(std::vector<std::string> lines, const remote::TokenVocabulary* vocabulary,
               const remote::NameResolvers* resolvers, bool multiLine = true);
    ~LineTokens() override;
    int Next(int hint = 0) override;
    int Code() const override;
    framework::EString Text() const override;
    int32_t Integer() const override;
    float Real() const override;
    framework::NamedObject* Object() const override;
    bool FirstOnLine() const override { return first_; }
    // Lines not yet started.
    size_t LinesLeft() const { return lines_.size() - next_; }

private:
    class Scanner;
    std::vector<std::string> lines_;
    size_t next_ = 0;
    std::unique_ptr<Scanner> scanner_;
    bool lineOpen_ = false;
    bool multiLine_;
    bool first_ = false;
};

// Which keywords an action line may use.
enum class ActionContext {
    Command, // the C command: no GPTZ, DURATION or SELOUTPUT of their own
    Step,    // a step line: every type; only a total flow may follow
};

struct ParsedAction {
    std::unique_ptr<BasicAction> action;
    int32_t output = 0; // SELOUTPUT option: kOutputA, kOutputB or 0 (none)
    int errors = 0;
    framework::EString locations; // offending token texts joined by ", "
};

// The current token is the action keyword. Reads the action and its
// options; the token that ended them stays current. `dualOutput` allows
// the SELOUTPUT option of a command.
ParsedAction ParseAction(ScriptTokens& tokens, ActionContext context, bool dualOutput, int origin);

enum class UploadKind { None, Delete, List, Add };

struct UploadResult {
    UploadKind kind = UploadKind::None;
    std::vector<std::unique_ptr<Sequence>> sequences;
    std::vector<framework::EString> deleteNames;
    // Errors that leave the configuration untouched.
    int errors = 0;
    framework::EString locations;
    // A later sequence of a SEQBEGIN upload that failed: those before it are
    // applied, the error is reported too.
    int lateErrors = 0;
    framework::EString lateLocations;
};

// The current token is SEQLISTBEGIN, SEQBEGIN or SEQDELETE. The token that
// ended the upload stays current (a following command's first token).
UploadResult ParseUpload(ScriptTokens& tokens);

} // namespace actions

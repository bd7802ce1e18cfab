// The tokens the simulator command language reads: the token codes of the
// remote command tokenizer, the source interface a token stream offers the
// simulated devices, and a self-contained line scanner that yields the same
// codes for the words and numbers of simulator commands.
#pragma once

#include "framework/EString.h"
#include "ids/KeywordTokens.h"
#include "ids/OperatorTokens.h"

#include <cstdint>
#include <functional>

namespace io {

namespace simtok {
// Token kinds of the remote tokenizer.
constexpr int kInteger = 103;
constexpr int kReal = 104;
constexpr int kString = 105;
constexpr int kEndOfLine = 106;
constexpr int kUnrecognised = 107;
constexpr int kSimulatedDevice = 208;
// Operator and keyword codes of the resources.
using namespace ::ids::op;
using namespace ::ids::kw;
} // namespace simtok

// What a simulated device reads its command from. The remote token stream
// provides it; the current token is the device name when Execute is called.
class SimTokenSource {
public:
    virtual ~SimTokenSource() = default;
    virtual int Code() const = 0;
    // Moves to the next token and returns its code. At an unrecognised token
    // the position may stay, so callers stop there.
    virtual int Advance() = 0;
    // The value of an integer token.
    virtual int32_t Integer() const = 0;
    // The text of the current token.
    virtual framework::EString Text() const = 0;
};

// Scans one line of text. Numbers: "0x" and hex digits (at most 8), or an
// optional sign and decimal digits (within 32 bits), neither followed by a
// letter or "."; other digit runs with one "." are reals (104), and so are
// decimal integers beyond 32 bits. Operators "=" and ","; a text in double
// quotes is a string (105, the text without the quotes). Words of letters,
// digits and "_" are keywords (without regard to case), else the classifier
// decides (for example 208 for a device name), else 107. Anything else is
// 107, at which the position stays.
class SimLineTokens : public SimTokenSource {
public:
    using Classifier = std::function<int(const framework::EString& word)>; // 0: not known

    SimLineTokens(const char* text, int length, Classifier classifier = {});
    explicit SimLineTokens(const framework::EString& text, Classifier classifier = {})
        : SimLineTokens(text.c_str(), text.Length(), std::move(classifier)) {}

    int Code() const override { return code_; }
    int Advance() override;
    int32_t Integer() const override { return integer_; }
    framework::EString Text() const override { return text_; }

    // The keyword code of a word, or 0.
    static int KeywordCode(const framework::EString& word);

private:
    bool ScanNumber();
    bool ScanHex();
    void ScanWord();
    void ScanOperator();
    void ScanString();

    framework::EString line_;
    int pos_ = 0;
    Classifier classifier_;
    int code_ = simtok::kEndOfLine;
    int32_t integer_ = 0;
    framework::EString text_;
};

} // namespace io

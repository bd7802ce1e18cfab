/*
 * Splits one command line into tokens on demand. SetLine stores a filtered copy and rewinds; each
 * Scan then clears the current token, skips blanks and picks a scanner by the first character,
 * trying numbers before operators, strings and words. Accept and ScanString move the position past
 * a token, while Unrecognized leaves it in place, so a repeated Scan meets the same text again.
 * The accessors describe the latest token only, so a caller must take what it needs before
 * scanning on.
 */
#include "remote/Tokenizer.h"

#include "remote/LineAssembler.h"
#include "remote/TokenVocabulary.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace remote {

namespace {

constexpr const char kOperatorChars[] = "[]()=?:+-*/|&^!@#$%~<>{}\\;,.";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsWordChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Tokenizer::Tokenizer(const TokenVocabulary* vocabulary, int lineSize)
    : vocabulary_(vocabulary),
      lineSize_(lineSize >= 1 && lineSize <= kMaxLineSize ? lineSize : kMaxLineSize) {
    // SetLine never stores more than lineSize_ characters, so the buffer stays put and no old copy
    // of a line is left behind by a reallocation.
    line_.reserve(static_cast<size_t>(lineSize_));
}

Tokenizer::~Tokenizer() {
    Scrub();
}

bool Tokenizer::IsOperatorChar(char c) {
    // strchr also finds the terminating null, and At returns '\0' past the end, so without the
    // first test the run in ScanOperator would not stop there.
    return c != '\0' && std::strchr(kOperatorChars, c) != nullptr;
}

void Tokenizer::SetLine(std::string_view text) {
    // clear() alone would leave the old characters in the buffer. The wipe comes first, so `text`
    // must not be a view of this line.
    std::fill(line_.begin(), line_.end(), '\0');
    line_.clear();
    for (char byte : text) {
        if (LineAssembler::IsTerminator(byte)) break;
        const unsigned char c = byte == '\t' ? ' ' : static_cast<unsigned char>(byte);
        if (!LineAssembler::IsKept(c)) continue;
        if (static_cast<int>(line_.size()) >= lineSize_) break;
        line_.push_back(static_cast<char>(c));
    }
    pos_ = 0;
    ClearToken();
}

void Tokenizer::Scrub() {
    std::fill(line_.begin(), line_.end(), '\0');
    line_.clear();
    pos_ = 0;
    text_.Fill(0, ' ', text_.Length());
    word_.Fill(0, ' ', word_.Length());
    ClearToken();
}

void Tokenizer::ClearToken() {
    code_ = tok::kEndOfLine;
    text_.Truncate(0);
    integer_ = 0;
    real_ = 0.0f;
    object_ = nullptr;
    hex_ = false;
}

bool Tokenizer::ClassifyWord(const framework::EString&, int&, framework::NamedObject*&) {
    return false;
}

int Tokenizer::Accept(int code, int length) {
    text_.Assign(line_.data() + pos_, length);
    pos_ += length;
    code_ = code;
    return code;
}

int Tokenizer::Unrecognized(int length) {
    text_.Assign(line_.data() + pos_, length);
    code_ = tok::kUnrecognized;
    return code_;
}

int Tokenizer::Scan(int hint) {
    ClearToken();
    const int size = static_cast<int>(line_.size());
    while (pos_ < size && IsBlank(line_[static_cast<size_t>(pos_)]))
        ++pos_;
    if (pos_ >= size) return code_;
    const char c = line_[static_cast<size_t>(pos_)];
    // Numbers come first because '+', '-' and '.' are also operator characters: "-5" is one
    // integer here, while "-x" falls through to the operators.
    if (NumbersTried(c, hint) && ScanNumber()) {
        // accepted below
    } else if (IsOperatorChar(c)) {
        ScanOperator();
    } else if (c == '"') {
        ScanString();
    } else if (IsLetter(c)) {
        ScanWord();
    } else {
        int run = 1;
        while (IsDigit(c) && IsWordChar(At(pos_ + run)))
            ++run; // "12abc" as one text
        Unrecognized(run);
    }
    // A caller that wants a real gets one for "5" too: 5 becomes 5.0, with integer_ still set.
    if (hint == tok::kHintReal && code_ == tok::kInteger) {
        real_ = static_cast<float>(integer_);
        code_ = tok::kReal;
    }
    return code_;
}

bool Tokenizer::NumbersTried(char c, int hint) const {
    // Only the first character is tested: under the dot hint ".5" starts with an operator, but
    // "1.5" is still one real.
    if (c == '.' && hint == tok::kHintDotIsOperator) return false;
    if ((c == '+' || c == '-') &&
        (hint == tok::kHintSignIsOperator || hint == tok::kHintSignIsOperator2))
        return false;
    return true;
}

bool Tokenizer::ScanNumber() {
    // ScanDecimal refuses a number followed by '.' or a letter, which leaves "1.5" to ScanReal. A
    // failed attempt does not move pos_.
    return ScanHex() || ScanDecimal() || ScanReal();
}

bool Tokenizer::ScanHex() {
    if (At(pos_) != '0' || (At(pos_ + 1) != 'x' && At(pos_ + 1) != 'X')) return false;
    int i = pos_ + 2;
    if (HexDigit(At(i)) < 0) return false;
    uint64_t value = 0;
    for (; HexDigit(At(i)) >= 0; ++i)
        value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(HexDigit(At(i))),
                                   0xFFFFFFFFull); // saturates
    if (IsLetter(At(i))) return false;
    Accept(tok::kInteger, i - pos_);
    // The bit pattern is kept, so 0xFFFFFFFF gives -1; larger values saturate to the same.
    integer_ = static_cast<int32_t>(static_cast<uint32_t>(value));
    hex_ = true;
    return true;
}

bool Tokenizer::ScanDecimal() {
    int i = pos_;
    const bool negative = At(i) == '-';
    if (At(i) == '+' || At(i) == '-') ++i;
    if (!IsDigit(At(i))) return false;
    constexpr int64_t kLimit = int64_t{1} << 31;
    int64_t magnitude = 0;
    for (; IsDigit(At(i)); ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (At(i) - '0'), kLimit); // saturates
    if (At(i) == '.' || IsLetter(At(i))) return false;
    Accept(tok::kInteger, i - pos_);
    // kLimit is 2147483648: "-2147483648" fits, while "3000000000" stops at kLimit and is then cut
    // to 2147483647.
    const int64_t value = negative ? -magnitude : std::min<int64_t>(magnitude, kLimit - 1);
    integer_ = static_cast<int32_t>(value);
    return true;
}

bool Tokenizer::ScanReal() {
    int i = pos_;
    const bool negative = At(i) == '-';
    if (At(i) == '+' || At(i) == '-') ++i;
    int digits = 0;
    float whole = 0.0f;
    for (; IsDigit(At(i)); ++i, ++digits)
        whole = whole * 10.0f + static_cast<float>(At(i) - '0');
    float fraction = 0.0f;
    if (At(i) == '.') {
        const int first = ++i;
        while (IsDigit(At(i)))
            ++i;
        digits += i - first;
        // Works from the last digit back: for ".25", 5 gives 0.5, then (0.5 + 2) * 0.1 gives 0.25.
        for (int k = i - 1; k >= first; --k)
            fraction = (fraction + static_cast<float>(At(k) - '0')) * 0.1f;
    }
    if (digits == 0 || IsLetter(At(i))) return false;
    Accept(tok::kReal, i - pos_);
    real_ = negative ? -(whole + fraction) : whole + fraction;
    return true;
}

int Tokenizer::ScanOperator() {
    int run = 0;
    while (IsOperatorChar(At(pos_ + run)))
        ++run;
    // Without a vocabulary the length is 0, so the loop never touches the null pointer. Lengths
    // are tried longest first, so a two-character operator is not split into its parts.
    const int longest = vocabulary_ ? std::min(run, vocabulary_->LongestOperator()) : 0;
    const std::string_view rest = std::string_view(line_).substr(static_cast<size_t>(pos_));
    for (int length = longest; length > 0; --length) {
        const int code = vocabulary_->OperatorCode(rest.substr(0, static_cast<size_t>(length)));
        if (code != 0) return Accept(code, length);
    }
    return Unrecognized(run);
}

int Tokenizer::ScanString() {
    const size_t open = static_cast<size_t>(pos_);
    const size_t close = line_.find('"', open + 1);
    // An unclosed quote makes the rest of the line, quote included, one unrecognized text.
    if (close == std::string::npos) return Unrecognized(static_cast<int>(line_.size() - open));
    text_.Assign(line_.data() + open + 1, static_cast<int>(close - open - 1));
    pos_ = static_cast<int>(close + 1);
    code_ = tok::kString;
    return code_;
}

int Tokenizer::ScanWord() {
    int length = 0;
    while (IsWordChar(At(pos_ + length)))
        ++length;
    word_.Assign(line_.data() + pos_, length);
    // Keywords win over object names: ClassifyWord sees a word only when the vocabulary has no
    // code for it.
    const int keyword = vocabulary_ ? vocabulary_->KeywordCode(word_) : 0;
    if (keyword != 0) return Accept(keyword, length);
    int code = 0;
    framework::NamedObject* object = nullptr;
    if (ClassifyWord(word_, code, object) && code != 0) {
        Accept(code, length);
        object_ = object;
        return code;
    }
    return Unrecognized(length);
}

} // namespace remote

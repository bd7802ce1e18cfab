/*
 * Splits one line of text into tokens, one per Advance call, each leaving its code, text and
 * integer value in the object. Advance skips white space and picks a scanner by the first
 * character; a scanner moves the position only when it accepts a token. An unrecognised token
 * therefore leaves the position where it is, and the next call meets it again. At the end of the
 * line, repeated calls keep giving end of line.
 */
#include "io/sim/SimTokens.h"

#include <cctype>
#include <cstring>

namespace io {

namespace {

struct Keyword {
    const char* text;
    int code;
};

constexpr Keyword kKeywords[] = {
    {"AIN", simtok::kAin},
    {"AOUT", simtok::kAout},
    {"AUDIT", simtok::kAudit},
    {"DIN", simtok::kDin},
    {"DOUT", simtok::kDout},
    {"HELP", simtok::kHelp},
    {"OFF", simtok::kOff},
    {"ON", simtok::kOn},
    {"PRINT", simtok::kPrint},
    {"SET", simtok::kSet},
    {"TIMESTAMP", simtok::kTimestamp},
    {"MODE", simtok::kMode},
    {"CLEAR", simtok::kClear},
    {"RESET", simtok::kReset},
    {"ALL", simtok::kAll},
};

bool IsLetter(char c) {
    // The cast is needed because isalpha is undefined for negative values, which a plain char
    // outside ASCII can have.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsWordChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

SimLineTokens::SimLineTokens(const char* text, int length, Classifier classifier)
    : line_(text != nullptr && length > 0 ? framework::EString(text, length)
                                          : framework::EString()),
      classifier_(std::move(classifier)) {
    // A NUL inside the line ends it.
    line_ = framework::EString(line_.c_str());
}

// Returns 0 for a word outside the table, which ScanWord takes as the cue to ask the classifier.
int SimLineTokens::KeywordCode(const framework::EString& word) {
    for (const Keyword& k : kKeywords)
        if (word == k.text) return k.code;
    return 0;
}

int SimLineTokens::Advance() {
    integer_ = 0;
    text_.Clear();
    code_ = simtok::kEndOfLine;
    const char* s = line_.c_str();
    const int n = line_.Length();
    while (pos_ < n && IsSpace(s[pos_]))
        ++pos_;
    if (pos_ >= n) return code_;
    // Not NUL, since the constructor cut the line there; strchr below would otherwise match its
    // own terminator.
    const char c = s[pos_];
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
        // On failure control falls through, so a lone + or 12abc ends as unrecognised.
        if (ScanNumber()) return code_;
    }
    if (IsLetter(c)) {
        ScanWord();
    } else if (c == '"') {
        ScanString();
    } else if (std::strchr("[]()=?:+-*/|&^!@#$%~<>{}\\;,.", c) != nullptr) {
        ScanOperator();
    } else {
        code_ = simtok::kUnrecognised;
    }
    return code_;
}

bool SimLineTokens::ScanHex() {
    const char* s = line_.c_str();
    const int n = line_.Length();
    int p = pos_ + 2;
    uint32_t v = 0;
    int digits = 0;
    while (p < n && IsHexDigit(s[p])) {
        const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(s[p])));
        v = (v << 4) | static_cast<uint32_t>(IsDigit(d) ? d - '0' : d - 'a' + 10);
        ++digits;
        ++p;
    }
    // Eight digits fill 32 bits, and the bits are kept as they are: 0xFFFFFFFF gives -1. A ninth
    // digit, or a word character straight after, refuses the number.
    if (digits == 0 || digits > 8 || (p < n && IsWordChar(s[p]))) return false;
    text_ = line_.Mid(pos_, p - pos_);
    pos_ = p;
    code_ = simtok::kInteger;
    integer_ = static_cast<int32_t>(v);
    return true;
}

bool SimLineTokens::ScanNumber() {
    const char* s = line_.c_str();
    const int n = line_.Length();
    if (s[pos_] == '0' && pos_ + 1 < n && (s[pos_ + 1] == 'x' || s[pos_ + 1] == 'X'))
        if (ScanHex()) return true;
    int p = pos_;
    const bool negative = s[p] == '-';
    if (s[p] == '+' || s[p] == '-') ++p;
    int64_t v = 0;
    int digits = 0;
    bool overflow = false;
    while (p < n && IsDigit(s[p])) {
        // Growth stops once v passes 2^32, so v stays below about 4.3e10 and cannot overflow 64
        // bits however many digits follow.
        if (v <= (int64_t{1} << 32))
            v = v * 10 + (s[p] - '0');
        else
            overflow = true;
        ++digits;
        ++p;
    }
    const int64_t signedV = negative ? -v : v;
    if (digits > 0 && !(p < n && (s[p] == '.' || IsLetter(s[p])))) {
        text_ = line_.Mid(pos_, p - pos_);
        pos_ = p;
        // The sign is applied before this test, so -2147483648 is an integer, while 2147483648
        // becomes a real with integer_ left at 0.
        if (!overflow && signedV >= INT32_MIN && signedV <= INT32_MAX) {
            code_ = simtok::kInteger;
            integer_ = static_cast<int32_t>(signedV);
        } else {
            code_ = simtok::kReal;
        }
        return true;
    }
    if (p < n && s[p] == '.') {
        ++p;
        while (p < n && IsDigit(s[p])) {
            ++digits;
            ++p;
        }
    }
    // Both 12. and .5 pass as reals; a lone point has no digits, and 1e5 is refused at the letter.
    if (digits == 0 || (p < n && IsLetter(s[p]))) return false;
    text_ = line_.Mid(pos_, p - pos_);
    pos_ = p;
    code_ = simtok::kReal;
    return true;
}

void SimLineTokens::ScanWord() {
    const char* s = line_.c_str();
    const int n = line_.Length();
    int p = pos_;
    while (p < n && IsWordChar(s[p]))
        ++p;
    const framework::EString word = line_.Mid(pos_, p - pos_);
    int code = KeywordCode(word);
    if (code == 0 && classifier_) code = classifier_(word);
    if (code == 0) {
        code_ = simtok::kUnrecognised;
        return;
    }
    text_ = word;
    pos_ = p;
    code_ = code;
}

void SimLineTokens::ScanString() {
    const int close = line_.FindChar(pos_ + 1, '"');
    if (close < 0) {
        code_ = simtok::kUnrecognised;
        return;
    }
    // With quotes at 4 and 7 this takes the two characters at 5 and 6, and the position then moves
    // to 8.
    text_ = line_.Mid(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    code_ = simtok::kString;
}

void SimLineTokens::ScanOperator() {
    const char c = line_.CharAt(pos_);
    if (c == '=' || c == ',') {
        text_ = framework::EString(c);
        ++pos_;
        code_ = c == '=' ? simtok::kEquals : simtok::kComma;
        return;
    }
    code_ = simtok::kUnrecognised;
}

} // namespace io

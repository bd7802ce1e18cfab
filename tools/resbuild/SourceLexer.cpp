/*
 * Turns source text into logical lines in one forward pass. LexSource cuts off one physical line
 * at a time and gives it to a fresh LineScanner, which appends its tokens to the logical line
 * being gathered; a continuation backslash leaves that line open for the next scan. The scanning
 * functions share one position and stop at the first error in a physical line, while LexSource
 * carries on, so one run can report errors from several lines.
 */
#include "tools/resbuild/SourceLexer.h"

namespace resbuild {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Takes an unsigned char because plain char may be signed: the byte 0xC3 would then be negative
// and count as below 0x20.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Scans one physical line; tokens are appended to `out`.
class LineScanner {
public:
    LineScanner(std::string_view text, int line, Diagnostics& diag)
        : text_(text), line_(line), diag_(diag) {}

    // False after a reported error. `continued` tells whether the line ends
    // with the continuation backslash.
    bool Scan(std::vector<Token>& out, bool& continued) {
        continued = false;
        while (true) {
            while (pos_ < text_.size() && IsBlank(text_[pos_]))
                ++pos_;
            if (pos_ >= text_.size() || text_[pos_] == '#') break;
            Token token;
            token.line = line_;
            if (!ScanToken(token)) return false;
            out.push_back(std::move(token));
        }
        if (!out.empty() && out.back().kind == Token::Kind::Word && out.back().text == "\\" &&
            out.back().line == line_) {
            out.pop_back();
            continued = true;
        }
        return true;
    }

private:
    bool Fail(const std::string& message) {
        diag_.Error(line_, message);
        return false;
    }

    bool ScanToken(Token& token) {
        if (text_[pos_] == '"') {
            token.kind = Token::Kind::String;
            token.quoted = true;
            return ScanString(token.text);
        }
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '"') {
            if (IsControl(static_cast<unsigned char>(text_[pos_])))
                return Fail("control character in a word");
            ++pos_;
        }
        std::string word(text_.substr(start, pos_ - start));
        // The first '=' splits the word, so a=b=c has the key a and the value b=c.
        const size_t eq = word.find('=');
        if (eq == std::string::npos) {
            if (pos_ < text_.size() && text_[pos_] == '"')
                return Fail("a blank must separate '" + word + "' from the string after it");
            token.text = std::move(word);
            return true;
        }
        return ScanOption(token, std::move(word), eq);
    }

    bool ScanOption(Token& token, std::string word, size_t eq) {
        token.kind = Token::Kind::Option;
        token.key = word.substr(0, eq);
        if (token.key.empty()) return Fail("option without a name: '" + word + "'");
        if (eq + 1 < word.size()) {
            if (pos_ < text_.size() && text_[pos_] == '"')
                return Fail("a blank must separate '" + word + "' from the string after it");
            token.text = word.substr(eq + 1);
            return true;
        }
        // Nothing followed the '=', so only a quote directly after it can supply the value: key=""
        // is a valid empty value, while key= before a blank is an error.
        if (pos_ >= text_.size() || text_[pos_] != '"')
            return Fail("option '" + token.key + "' has no value");
        token.quoted = true;
        return ScanString(token.text);
    }

    // At the opening quote; leaves the position after the closing quote.
    bool ScanString(std::string& value) {
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                if (pos_ < text_.size() && !IsBlank(text_[pos_]))
                    return Fail("a blank must follow the closing quote");
                return true;
            }
            if (IsControl(static_cast<unsigned char>(c)))
                return Fail("control character in a string (write it as an escape)");
            if (c != '\\') {
                value += c;
            } else if (!ScanEscape(value)) {
                return false;
            }
        }
        return Fail("unterminated string");
    }

    // Starts after the backslash. A backslash that is the last character of the line fails here,
    // so a string cannot run on into the next physical line.
    bool ScanEscape(std::string& value) {
        if (pos_ >= text_.size()) return Fail("unterminated string");
        const char c = text_[pos_++];
        switch (c) {
        case '"':
            value += '"';
            return true;
        case '\\':
            value += '\\';
            return true;
        case 'e':
            value += '\x1B';
            return true;
        case 'n':
            value += '\n';
            return true;
        case 'r':
            value += '\r';
            return true;
        case 't':
            value += '\t';
            return true;
        case 'x': {
            // -1 stands for a wrong digit as well as for running off the line, and the position
            // moves only once both digits are good. \x41 gives 4 * 16 + 1 = 65, the letter A.
            const int hi = pos_ < text_.size() ? HexDigit(text_[pos_]) : -1;
            const int lo = pos_ + 1 < text_.size() ? HexDigit(text_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0) return Fail("\\x needs two hexadecimal digits");
            // Texts end at a NUL in memory, so a NUL could never be read back.
            if (hi == 0 && lo == 0) return Fail("\\x00 cannot be stored in a text");
            value += static_cast<char>(hi * 16 + lo);
            pos_ += 2;
            return true;
        }
        default:
            return Fail(std::string("unknown escape \\") + c);
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_;
    Diagnostics& diag_;
};

// Returns the line without its newline and without one trailing CR. `pos` moves past the newline,
// or to size + 1 when there is none, which ends the loop in LexSource. A text that ends in a
// newline therefore yields one last empty line.
std::string_view NextPhysicalLine(std::string_view text, size_t& pos) {
    const size_t end = text.find('\n', pos);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(pos, stop - pos);
    pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

} // namespace

bool LexSource(std::string_view text, Diagnostics& diag, std::vector<SourceLine>& lines) {
    // `diag` may already hold errors, so the result rests on the difference.
    const int errorsBefore = diag.ErrorCount();
    size_t pos = 0;
    int physical = 0;
    SourceLine current;
    bool continuing = false;
    bool broken = false;
    while (pos <= text.size()) {
        const std::string_view line = NextPhysicalLine(text, pos);
        ++physical;
        if (!continuing) {
            current = SourceLine{physical, {}};
            broken = false;
        }
        bool continued = false;
        if (!LineScanner(line, physical, diag).Scan(current.tokens, continued)) broken = true;
        continuing = continued;
        if (!continuing && !broken && !current.tokens.empty()) lines.push_back(std::move(current));
    }
    // Reached only when no newline follows the backslash; otherwise the empty line after the last
    // newline closes the logical line.
    if (continuing) diag.Error(physical, "the last line ends with a continuation backslash");
    return diag.ErrorCount() == errorsBefore;
}

} // namespace resbuild

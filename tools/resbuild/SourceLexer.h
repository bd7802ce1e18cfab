// SourceLexer: splits the text of a resource source into logical lines of
// tokens (bare words, quoted strings and key=value options).
//
// Blanks and tabs separate tokens. '#' at the start of a token begins a
// comment that runs to the end of the line. A quoted string may hold the
// escapes \" \\ \e (ESC) \n \r \t and \xHH (not \x00); other control characters must be
// escaped. A word of the form key=value (or key="string") is an option. A
// lone backslash as the last token continues the logical line on the next
// physical line.
#pragma once

#include "tools/resbuild/Diagnostics.h"

#include <string>
#include <string_view>
#include <vector>

namespace resbuild {

struct Token {
    enum class Kind { Word, String, Option };
    Kind kind = Kind::Word;
    std::string text;    // word, string value or option value
    std::string key;     // option key
    bool quoted = false; // the value (string or option value) was quoted
    int line = 0;        // physical line of the token
};

struct SourceLine {
    int line = 0; // physical line where the logical line starts
    std::vector<Token> tokens;
};

// Appends every non-empty logical line to `lines`. A line with a lexical
// error is reported and dropped. Returns false when anything was reported.
bool LexSource(std::string_view text, Diagnostics& diag, std::vector<SourceLine>& lines);

} // namespace resbuild

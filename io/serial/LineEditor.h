// LineEditor: turns the bytes a terminal user types into complete lines:
// backspace and DEL erase, ESC and Ctrl-C abort the line, CR or LF ends it
// (CR LF counts once), Ctrl-C and Ctrl-T switch between computer and
// terminal mode.
#pragma once

#include <cstdint>
#include <string>

namespace io {

class LineEditor {
public:
    enum class Result { Pending, Line, ComputerMode, TerminalMode };

    static constexpr char kBackspace = 0x08;
    static constexpr char kDelete = 0x7F;
    static constexpr char kEscape = 0x1B;
    static constexpr char kCtrlC = 0x03;
    static constexpr char kCtrlT = 0x14;
    static constexpr char kCr = '\r';
    static constexpr char kLf = '\n';

    // A line keeps at most `maxLength` characters; further ones up to the
    // end of the line are dropped. Complete lines end with `terminator`.
    LineEditor(int maxLength, char terminator) : max_(maxLength), terminator_(terminator) {}

    // Feeds one received byte. After Result::Line, Line() holds the line
    // with its terminator until the next Feed.
    Result Feed(char byte);
    const std::string& Line() const { return done_; }
    void Clear();

private:
    Result EndLine();

    int max_;
    char terminator_;
    std::string current_;
    std::string done_;
    bool afterCr_ = false;
};

} // namespace io

/*
 * Builds one line in current_ byte by byte and hands it over through done_, so current_ can start
 * empty for the next line.
 */
#include "io/serial/LineEditor.h"

namespace io {

LineEditor::Result LineEditor::Feed(char byte) {
    const bool afterCr = afterCr_;
    afterCr_ = byte == kCr;
    switch (byte) {
    case kCr:
        return EndLine();
    case kLf:
        // afterCr still describes the previous byte: for "AB" CR LF, the CR yields the line and
        // the LF is swallowed, while an LF after other bytes ends a line.
        return afterCr ? Result::Pending : EndLine();
    case kBackspace:
    case kDelete:
        if (!current_.empty()) current_.pop_back();
        return Result::Pending;
    case kEscape:
        current_.clear();
        return Result::Pending;
    case kCtrlC:
        current_.clear();
        return Result::ComputerMode;
    case kCtrlT:
        current_.clear();
        return Result::TerminalMode;
    default:
        if (static_cast<int>(current_.size()) < max_) current_.push_back(byte);
        return Result::Pending;
    }
}

LineEditor::Result LineEditor::EndLine() {
    done_ = current_;
    done_.push_back(terminator_);
    current_.clear();
    return Result::Line;
}

void LineEditor::Clear() {
    current_.clear();
    done_.clear();
    afterCr_ = false;
}

} // namespace io

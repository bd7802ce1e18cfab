// LineAssembler: builds bounded command lines from raw received bytes, fed
// one byte or one fragment at a time; no I/O.
//
// CR or LF ends a line (CR LF counts once); a tab becomes a blank; NUL,
// other control bytes and bytes from 0x7F up are dropped; characters past
// the capacity are dropped up to the line's end (the line is cut).
#pragma once

#include <string>
#include <string_view>

namespace remote {

class LineAssembler {
public:
    explicit LineAssembler(int capacity);

    // Feeds one byte; true when it completed a line (then Line() holds it
    // until the next Feed).
    bool Feed(char byte);
    // Ends a line at a read boundary: true when any byte was collected.
    bool Finish();
    // The completed line (no terminator).
    const std::string& Line() const { return line_; }
    // Whether characters were dropped from the completed line because it
    // was longer than the capacity.
    bool WasCut() const { return cut_; }
    // Forgets everything collected; wipes the line's bytes.
    void Reset();
    // Wipes the completed line's bytes, keeping the state of the stream
    // (an LF that follows the line's CR is still swallowed).
    void Wipe();
    int Capacity() const { return capacity_; }

    // Whether a byte is kept inside a line (after tab conversion).
    static bool IsKept(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }
    static bool IsTerminator(char byte) { return byte == '\r' || byte == '\n'; }

private:
    bool Complete();
    void StartLine();

    int capacity_;
    std::string line_;
    bool collecting_ = false; // characters of an unfinished line were seen
    bool cut_ = false;
    bool done_ = false;    // line_ holds a completed line
    bool afterCr_ = false; // the last line ended at CR: a following LF is swallowed
};

} // namespace remote

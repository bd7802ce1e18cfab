/*
 * Collects bytes into line_ until a terminator or Finish completes the line. The finished line
 * stays readable until the next Feed or Finish, whose StartLine call clears it first.
 */
#include "remote/LineAssembler.h"

#include <algorithm>

namespace remote {

LineAssembler::LineAssembler(int capacity) : capacity_(std::max(1, capacity)) {
    line_.reserve(static_cast<size_t>(capacity_));
}

void LineAssembler::StartLine() {
    if (!done_) return;
    std::fill(line_.begin(), line_.end(), '\0');
    line_.clear();
    done_ = false;
    cut_ = false;
}

bool LineAssembler::Complete() {
    done_ = true;
    collecting_ = false;
    return true;
}

bool LineAssembler::Feed(char byte) {
    StartLine();
    if (IsTerminator(byte)) {
        // For "A", CR, LF, the CR completes "A" and the LF is swallowed; a second LF completes an
        // empty line.
        const bool swallow = byte == '\n' && afterCr_ && !collecting_;
        afterCr_ = byte == '\r';
        if (swallow) return false;
        return Complete();
    }
    const unsigned char c = byte == '\t' ? ' ' : static_cast<unsigned char>(byte);
    if (!IsKept(c)) return false; // dropped bytes neither start nor end a line
    afterCr_ = false;
    collecting_ = true;
    // The excess is dropped but the line stays open, so its tail never becomes a command of its
    // own.
    if (static_cast<int>(line_.size()) >= capacity_) {
        cut_ = true;
        return false;
    }
    line_.push_back(static_cast<char>(c));
    return false;
}

bool LineAssembler::Finish() {
    StartLine();
    if (!collecting_) return false;
    return Complete();
}

void LineAssembler::Wipe() {
    // An unfinished line is left alone, since its bytes are still being collected.
    if (!done_) return;
    std::fill(line_.begin(), line_.end(), '\0');
    line_.clear();
}

void LineAssembler::Reset() {
    std::fill(line_.begin(), line_.end(), '\0');
    line_.clear();
    collecting_ = false;
    cut_ = false;
    done_ = false;
    afterCr_ = false;
}

} // namespace remote

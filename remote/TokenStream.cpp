#include "remote/TokenStream.h"

#include "framework/Format.h"
#include "io/serial/SerialChannel.h"

#include <algorithm>

namespace remote {

TokenStream::TokenStream(io::SerialChannel* channel, const TokenVocabulary* vocabulary,
                         int lineSize)
    : Tokenizer(vocabulary, lineSize), channel_(channel), assembler_(LineSize()),
      chunk_(static_cast<size_t>(LineSize()) + 1, '\0') {}

TokenStream::~TokenStream() {
    ScrubLine();
}

void TokenStream::StartNewLine() {
    if (keepLine_ && !needLine_) {
        keepLine_ = false;
        const std::string line = Line();
        SetLine(line);
        return;
    }
    keepLine_ = false;
    needLine_ = true;
}

int TokenStream::Next(int timeoutMs, int hint) {
    for (;;) {
        ClearToken();
        if (needLine_) {
            if (!ReadLine(timeoutMs)) break;
            needLine_ = false;
        }
        const int code = Scan(hint);
        if (code != tok::kEndOfLine) break;
        needLine_ = true;
        if (!multiLine_) break;
    }
    Echo();
    return Code();
}

// Bytes left over from the last read: the next line(s) a device handed over
// together. Consumed bytes are wiped at once.
bool TokenStream::TakePending() {
    while (chunkPos_ < chunkLength_) {
        char& byte = chunk_[static_cast<size_t>(chunkPos_++)];
        const bool done = assembler_.Feed(byte);
        byte = '\0';
        if (done) return true;
    }
    return false;
}

// One read is one line at most: a read that ends without a terminator ends
// the line there (a time-out, or a device that cut an overlong line).
bool TokenStream::ReadLine(int timeoutMs) {
    lastReadEmpty_ = false;
    bool got = TakePending() || assembler_.Finish();
    if (!got) {
        const int n = channel_ ? channel_->Read(chunk_.data(), LineSize(), timeoutMs) : 0;
        chunkLength_ = std::clamp(n, 0, LineSize());
        chunkPos_ = 0;
        lastReadEmpty_ = chunkLength_ == 0;
        got = TakePending() || assembler_.Finish();
    }
    if (!got) {
        SetLine({});
        return false;
    }
    SetLine(assembler_.Line());
    return true;
}

// Nothing is echoed for a read that brought no line (a closed device).
void TokenStream::Echo() {
    if (!debugEcho_ || !channel_ || lastReadEmpty_) return;
    const framework::EString shown = echoMasked_ ? framework::EString("*") : Text();
    channel_->WriteText(framework::FormatString("\"%S\", %#06x\r\n", shown, Code()));
}

void TokenStream::ScrubLine() {
    Scrub();
    assembler_.Wipe();
    std::fill(chunk_.begin(), chunk_.begin() + chunkPos_, '\0');
}

} // namespace remote

// TokenStream: the tokenizer on a serial channel; reads a command line when
// the current one is used up and echoes tokens for debugging.
#pragma once

#include "io/Forward.h"
#include "remote/LineAssembler.h"
#include "remote/Tokenizer.h"

#include <vector>

namespace remote {

class TokenStream : public Tokenizer {
public:
    // Lines come from `channel` (which may be null: every read is empty).
    TokenStream(io::SerialChannel* channel, const TokenVocabulary* vocabulary, int lineSize);
    ~TokenStream() override;

    // Reads a line first when one is needed (the time-out goes to the
    // channel read; 0 waits without limit). A read that yields nothing is
    // the end of the line.
    int Next(int timeoutMs = 0, int hint = 0);
    // The next Next reads a fresh line; the rest of the current one is
    // dropped.
    void StartNewLine();
    // The current line is read once more from its start: the next
    // StartNewLine keeps it (a reader that looked one token too far).
    void KeepLine() { keepLine_ = true; }
    bool NeedsLine() const { return needLine_; }
    // The last read of a line returned no bytes (time-out or closed).
    bool LastReadEmpty() const { return lastReadEmpty_; }

    // Skip line ends and read on instead of returning kEndOfLine.
    void SetMultiLine(bool on) { multiLine_ = on; }
    bool MultiLine() const { return multiLine_; }
    // Writes every token to the channel as "\"text\", 0xcode".
    void SetDebugEcho(bool on) { debugEcho_ = on; }
    bool DebugEcho() const { return debugEcho_; }
    // While masked, echoed tokens show "*" instead of their text (secrets).
    void SetEchoMasked(bool on) { echoMasked_ = on; }

    io::SerialChannel* Channel() const { return channel_; }
    // Wipes the current line and token (after a secret was read); the
    // received bytes of later lines are kept, those consumed are already
    // wiped.
    void ScrubLine();

private:
    bool ReadLine(int timeoutMs);
    bool TakePending();
    void Echo();

    io::SerialChannel* channel_;
    LineAssembler assembler_;
    std::vector<char> chunk_; // line size + 1 bytes
    int chunkLength_ = 0;
    int chunkPos_ = 0;
    bool needLine_ = true;
    bool multiLine_ = false;
    bool debugEcho_ = false;
    bool echoMasked_ = false;
    bool lastReadEmpty_ = false;
    bool keepLine_ = false;
};

} // namespace remote

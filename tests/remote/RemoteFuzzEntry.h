// The fuzz entry of the remote protocol, shared by the libFuzzer target
// (tests/fuzz/remote_fuzz.cpp) and a unit test: arbitrary bytes become the
// mode of a port and the chunks its reads return.
#pragma once

#include <cstddef>
#include <cstdint>

#include <memory>

namespace remotetest {

// The instrument parts the entry runs on: object framework, kernel, setup
// variables, vocabulary and one protocol. One session at a time.
class FuzzSession {
public:
    FuzzSession();
    ~FuzzSession();
    FuzzSession(const FuzzSession&) = delete;
    FuzzSession& operator=(const FuzzSession&) = delete;

    // Byte 0 chooses the port mode bits (security, prompt, quiet) and debug
    // echo; then each chunk is a length byte (taken modulo 250) and that many
    // bytes, handed out by one read each. Every line runs through the loop,
    // and the whole input through the tokenizer with each hint.
    void Run(const uint8_t* data, size_t size);

    struct World;

private:
    std::unique_ptr<World> world_;
};

// Run on a session that lives for the whole process (the libFuzzer target).
void FuzzProtocolInput(const uint8_t* data, size_t size);

} // namespace remotetest

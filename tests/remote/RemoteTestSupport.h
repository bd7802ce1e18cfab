// Helpers of the remote tests: resource sections built from their sources,
// a scripted serial device standing in for a port, and a text table.
#pragma once

#include "io/serial/SerialDevice.h"
#include "remote/ClientTaggedDevice.h"
#include "remote/TokenVocabulary.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace remote::test {

// The stored list of resources/<file> built by the resource builder.
std::vector<uint8_t> BuiltSection(const char* file);

// The text after the reply prefix "%c  ddd:hh:mm  0025  " of `line`; a test
// failure when the prefix, its letter or the instrument id 25 is wrong.
std::string ReplyBody(const std::string& line, char letter);
// Loads both token sections into `vocabulary` (ECommandToken registered).
void LoadResourceVocabulary(TokenVocabulary& vocabulary);

// A port device whose reads hand out scripted chunks, one chunk per read,
// and whose writes are collected. A chunk longer than the read is cut and
// its rest dropped, as the line-mode devices do.
class ScriptedDevice : public io::SerialDevice, public ClientTaggedDevice {
public:
    ScriptedDevice() : io::SerialDevice("ScriptedDevice", 0) {}

    // Queues one read's bytes, sent by `client`.
    void Push(std::string bytes, uint32_t client = 0);
    void PushLine(const std::string& line, uint32_t client = 0) { Push(line + "\r", client); }
    // Without blocking, a read of an empty queue returns 0 at once.
    void SetBlocking(bool on);

    int Read(char* buffer, int count, int timeoutMs) override;
    int Write(const char* buffer, int count) override;
    void Close() override;

    uint32_t LastReadClient() const override;
    bool IsClientConnected(uint32_t client) const override;
    // Collected like Write, with the client noted in Recipients.
    int WriteTo(uint32_t client, const char* buffer, int count) override;
    void HoldClient(uint32_t client, uint32_t ms) override;
    void Disconnect(uint32_t client);
    // The client of each WriteTo so far, and the holds asked for.
    std::vector<uint32_t> Recipients() const;
    std::vector<uint32_t> Holds() const;

    std::string TakeOutput();
    // Output split at CR LF (the lines, without their ends); the rest of
    // the output after the last CR LF is dropped.
    std::vector<std::string> TakeLines();
    int Reads() const;

private:
    struct Chunk {
        std::string bytes;
        uint32_t client;
    };
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Chunk> chunks_;
    std::string output_;
    std::vector<uint32_t> gone_;
    std::vector<uint32_t> recipients_;
    std::vector<uint32_t> holds_;
    uint32_t lastClient_ = 0;
    bool blocking_ = false;
    bool closed_ = false;
    int reads_ = 0;
};

// Installs a text lookup holding the texts the protocol uses (product name,
// versions, title parts); RemoveTestTexts restores "INVALID" for all.
void InstallTestTexts();
void RemoveTestTexts();

} // namespace remote::test

// SessionChannel: the channel a protocol reads its commands from and writes
// its replies to. Reads come from the port's channel; on a port that serves
// several clients, writes go to the client whose command is being handled,
// named explicitly by the protocol, while other writers of the port's
// channel still reach every client.
#pragma once

#include "io/serial/SerialChannel.h"

#include <atomic>
#include <cstdint>

namespace remote {

class SessionChannel : public io::SerialChannel {
public:
    explicit SessionChannel(io::SerialChannel& port);

    int Read(char* buffer, int count, int timeoutMs) override;
    // To the current client on a client-tagged device, else to the port's
    // channel. Returns the count written.
    int Write(const char* data, int length) override;

    // The client whose command is being handled (0: none).
    void SetClient(uint32_t client) { client_.store(client); }
    uint32_t Client() const { return client_.load(); }
    io::SerialChannel& Port() { return port_; }

private:
    io::SerialChannel& port_;
    std::atomic<uint32_t> client_{0};
};

} // namespace remote

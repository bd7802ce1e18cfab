// ClientTaggedDevice: implemented by a port device that serves several
// connected clients on one channel (a TCP connection point), so that the
// protocol keeps each client's logon apart and answers each client alone.
#pragma once

#include <cstdint>

namespace remote {

class ClientTaggedDevice {
public:
    virtual ~ClientTaggedDevice() = default;
    // The client that sent the bytes of the last completed read; every
    // connection gets an identifier of its own, never reused during a run.
    virtual uint32_t LastReadClient() const = 0;
    // Whether that client is still connected.
    virtual bool IsClientConnected(uint32_t client) const = 0;
    // Writes to that client only; returns the count written (0 when the
    // bytes were lost).
    virtual int WriteTo(uint32_t client, const char* buffer, int count) = 0;
    // Holds back that client alone for `ms`: what is written to it is kept
    // and its further commands wait until then, while the port goes on
    // serving the others.
    virtual void HoldClient(uint32_t client, uint32_t ms) = 0;
};

} // namespace remote

// ClientTaggedDevice: implemented by a port device that serves several
// connected clients on one channel (a TCP connection point), so that the
// protocol keeps each client's logon apart.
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
};

} // namespace remote

/*
 * Passes reads straight to the port's channel and sends each write either to the current client or
 * to the port.
 */
#include "remote/SessionChannel.h"

#include "io/serial/SerialDevice.h"
#include "remote/ClientTaggedDevice.h"

namespace remote {

SessionChannel::SessionChannel(io::SerialChannel& port)
    : io::SerialChannel(port.PrimaryName().c_str(), port.Id(), port.Device()), port_(port) {}

int SessionChannel::Read(char* buffer, int count, int timeoutMs) {
    return port_.Read(buffer, count, timeoutMs);
}

int SessionChannel::Write(const char* data, int length) {
    if (!data || length <= 0) return 0;
    // The cast also gives null for a missing device, so that case goes to the port's channel too.
    auto* tagged = dynamic_cast<ClientTaggedDevice*>(port_.Device());
    if (!tagged) return port_.Write(data, length);
    return tagged->WriteTo(client_.load(), data, length);
}

} // namespace remote

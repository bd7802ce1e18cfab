#include "framework/AMXMesgExchange.h"

#include "framework/KernelStatus.h"
#include "platform/DebugOutput.h"

#include <cstring>

namespace framework {

namespace {
constexpr int kSendLimit = 12; // bytes a checked Send carries
}

AMXMesgExchange::AMXMesgExchange(const char* name, int /*depth*/) : name_(name ? name : "") {}

AMXMesgExchange::~AMXMesgExchange() = default;

int AMXMesgExchange::Push(const void* data, int size, int fullStatus) {
    Record record{};
    if (size > 0) std::memcpy(record.bytes, data, static_cast<size_t>(size));
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.size() >= static_cast<size_t>(kLimit)) return fullStatus;
    queue_.push_back(record);
    cv_.NotifyAll(); // a receiver and a peeker may both wait
    return amx::kOk;
}

int AMXMesgExchange::Send(const void* data, int size) {
    if (size < 1 || size > kSendLimit || !data) return amx::kBadMessage;
    const int status = Push(data, size, amx::kBadMessage);
    if (status != amx::kOk) platform::DebugOutput("Message send failed\n");
    return status;
}

int AMXMesgExchange::SendBytes(const void* data, int size) {
    // The record holds 16 bytes: a longer message is refused, never cut.
    if (size < 0 || size > kPayload || (size > 0 && !data)) return amx::kBadMessage;
    return Push(data, size, amx::kTimeout);
}

int AMXMesgExchange::SendValue(uint16_t value) {
    return Push(&value, sizeof value, amx::kTimeout);
}

int AMXMesgExchange::SendPointer(const void* pointer) {
    return Push(&pointer, sizeof pointer, amx::kTimeout);
}

int AMXMesgExchange::Receive(void* buffer, int size, int timeoutMs) {
    return Take(buffer, size, timeoutMs, true);
}

int AMXMesgExchange::Peek(void* buffer, int size, int timeoutMs) {
    return Take(buffer, size, timeoutMs, false);
}

int AMXMesgExchange::Take(void* buffer, int size, int timeoutMs, bool remove) {
    if (size < 0 || size > kPayload || (size > 0 && !buffer)) return amx::kBadMessage;
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [&] { return !queue_.empty() || !kernel::detail::Running(); };
    if (timeoutMs == amx::kWaitForever)
        cv_.Wait(lock, ready);
    else if (timeoutMs > 0)
        cv_.WaitForMs(lock, static_cast<uint64_t>(timeoutMs), ready);
    if (queue_.empty()) return amx::kTimeout;
    if (size > 0) std::memcpy(buffer, queue_.front().bytes, static_cast<size_t>(size));
    if (remove) queue_.pop_front();
    return amx::kOk;
}

// A sent 0 and a time-out look alike here; Receive tells them apart.
uint16_t AMXMesgExchange::ReceiveValue(int timeoutMs) {
    uint16_t value = 0;
    if (Receive(&value, sizeof value, timeoutMs) != amx::kOk) return 0;
    return value;
}

// Writes *pointer only on kOk, so the caller's value survives a time-out.
int AMXMesgExchange::ReceivePointer(void** pointer, int timeoutMs) {
    void* value = nullptr;
    const int status = Receive(&value, sizeof value, timeoutMs);
    if (status == amx::kOk && pointer) *pointer = value;
    return status;
}

int AMXMesgExchange::Poll(void* buffer, int size) {
    const int status = Receive(buffer, size, amx::kNoWait);
    return status == amx::kTimeout ? amx::kNoMessage : status;
}

int AMXMesgExchange::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(queue_.size());
}

} // namespace framework

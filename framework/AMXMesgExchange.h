// AMXMesgExchange: a FIFO of fixed 16-byte message records (limit 500).
#pragma once

#include "framework/KernelWaits.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace framework {

class AMXMesgExchange {
public:
    static constexpr int kPayload = 16;
    static constexpr int kLimit = 500;

    // Name and depth are accepted for the record; the limit is kLimit.
    AMXMesgExchange(const char* name, int depth);
    ~AMXMesgExchange();
    AMXMesgExchange(const AMXMesgExchange&) = delete;
    AMXMesgExchange& operator=(const AMXMesgExchange&) = delete;

    [[nodiscard]] int Send(const void* data, int size); // 1..12 bytes, else kBadMessage
    [[nodiscard]] int SendBytes(const void* data,
                                int size); // 0..16 bytes, else kBadMessage; kTimeout when full
    [[nodiscard]] int SendValue(uint16_t value);        // kTimeout when full
    [[nodiscard]] int SendPointer(const void* pointer); // a full pointer; kTimeout when full

    // Copies `size` (0..16, else kBadMessage) bytes of the oldest record.
    // Time-out convention: 0 forever, -1 no wait (kTimeout when empty), > 0
    // limit in ms. Once the kernel stops, an empty exchange gives kTimeout.
    int Receive(void* buffer, int size, int timeoutMs);
    uint16_t ReceiveValue(int timeoutMs); // 0 on time-out
    int ReceivePointer(void** pointer, int timeoutMs);
    int Poll(void* buffer, int size); // kNoMessage when empty
    // As Receive, but the record stays in the exchange (first in line).
    int Peek(void* buffer, int size, int timeoutMs);
    int Pending() const;
    const std::string& Name() const { return name_; }

private:
    struct Record {
        uint8_t bytes[kPayload];
    };
    int Push(const void* data, int size, int fullStatus);
    int Take(void* buffer, int size, int timeoutMs, bool remove);

    std::string name_;
    mutable std::mutex mutex_;
    platform::WaitCondition cv_;
    std::deque<Record> queue_;
    kernel::detail::StopWakeHook stopHook_{mutex_, {&cv_}};
};

} // namespace framework

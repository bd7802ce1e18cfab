// The front panel's key exchanges: "STDQ" carries PanelMessage records (a
// key press, or the remote diagnostic start and abort that travel the same
// way); a key's receiver exchange, and "msgq", carry the bare 2-byte code.
#pragma once

#include "framework/MessageCodes.h"

#include <cstdint>
#include <cstring>

namespace frontpanel {

namespace keyboard {

constexpr uint16_t kKeyMessage = framework::msgcode::key::kPress; // | key index
constexpr uint16_t kKindMask = framework::msgcode::key::kKindMask;
constexpr uint16_t kDiagnosticStart = framework::msgcode::key::kDiagnosticStart;
constexpr uint16_t kDiagnosticAbort = framework::msgcode::key::kDiagnosticAbort;

inline bool IsKeyMessage(uint16_t code) {
    return (code & kKindMask) == kKeyMessage;
}

// The 12-byte record on the exchanges: the code, then one pointer of
// context (the test and its port for a diagnostic start).
struct PanelMessage {
    static constexpr int kSize = 12;
    uint16_t code = 0;
    void* context = nullptr;

    void Pack(uint8_t (&bytes)[kSize]) const {
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, &code, sizeof code);
        std::memcpy(bytes + 4, &context, sizeof context);
    }
    static PanelMessage Unpack(const uint8_t (&bytes)[kSize]) {
        PanelMessage m;
        std::memcpy(&m.code, bytes, sizeof m.code);
        std::memcpy(&m.context, bytes + 4, sizeof m.context);
        return m;
    }
};
static_assert(sizeof(void*) <= 8, "the record holds one pointer after the code");

} // namespace keyboard

} // namespace frontpanel

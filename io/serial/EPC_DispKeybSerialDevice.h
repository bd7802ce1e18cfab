// The front-panel display/keyboard device: writes go to the attached display
// window, reads take key codes from the exchange "IKBQ": one 2-byte code
// per record, kKeyBase + byte for a byte, a smaller code to end a read.
#pragma once

#include "framework/AMXMesgExchange.h"
#include "framework/Forward.h"
#include "framework/MessageCodes.h"
#include "io/serial/SerialDevice.h"

#include <atomic>

namespace io {

class EPC_Device;

} // namespace io

namespace io {

class EPC_DispKeybSerialDevice : public SerialDevice {
public:
    static constexpr uint16_t kClassId = 0x5A48;
    static constexpr int kQueueDepth = 20;
    static constexpr uint16_t kKeyBase = framework::msgcode::devicekey::kByteBase;

    EPC_DispKeybSerialDevice(EPC_Device* board, const char* name = "EPC_DispKeyb",
                             uint16_t id = 6356);

    // For each byte: one code from "IKBQ" (time-out 0 waits without limit, -1
    // does not wait). A code below 1000, or none, ends the read; a code of
    // 1000 or more stores the byte code - 1000.
    int Read(char* buffer, int count, int timeoutMs) override;
    // Hands the text to the attached window; dropped without one.
    int Write(const char* buffer, int count) override;

    // The window must stay alive while attached; null detaches.
    void AttachWindow(framework::TextOutput* window) { window_.store(window); }
    // Posts one key code, as the keyboard side of the front panel does.
    bool PostKey(uint16_t code) { return keys_.SendValue(code) == 0; }
    framework::AMXMesgExchange& Keys() { return keys_; }
    EPC_Device* Board() const { return board_; }

private:
    EPC_Device* board_;
    framework::AMXMesgExchange keys_{"IKBQ", kQueueDepth};
    std::atomic<framework::TextOutput*> window_{nullptr};
};

} // namespace io

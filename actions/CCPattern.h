// CCPattern: a pattern of the twelve contact closures (inputs that start a
// sequence, outputs a sequence or action writes), with its enabled flag.
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"

#include <cstdint>

namespace actions {

class CCPattern {
public:
    static constexpr int kContacts = 12;
    static constexpr uint16_t kMask = 0x0FFF;

    CCPattern() = default;
    CCPattern(uint16_t bits, bool enabled) : bits_(bits & kMask), enabled_(enabled) {}

    uint16_t Bits() const { return bits_; }
    bool Enabled() const { return enabled_; }
    void SetBits(uint16_t bits) { bits_ = bits & kMask; }
    void SetEnabled(bool on) { enabled_ = on; }

    // Twelve digits, contact 1 first; quoted in remote form (0x4000). A
    // disabled pattern reads "disabled" (remote), "DISABLED" (0x0001) or the
    // text string "DISABLED".
    framework::EString Text(uint32_t flags) const;
    // At most twelve "0"/"1" characters, contact 1 first, enabling the
    // pattern; false (pattern unchanged) for anything else.
    bool ParseDigits(const framework::EString& digits);
    // bits (u16), enabled (byte), highest-first (byte, always 0 here).
    void Serialize(framework::Archive& archive);

    bool operator==(const CCPattern& o) const { return bits_ == o.bits_ && enabled_ == o.enabled_; }

private:
    uint16_t bits_ = 0;
    bool enabled_ = false;
};

} // namespace actions

// EUnitDesc: one concentration unit of the unit list ("RESOURCE/Gas
// Units"): its code (the NamedObject ID), name and default decimals.
#pragma once

#include "framework/NamedObject.h"

#include <atomic>

namespace gas {

class EUnitDesc : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 16805;

    EUnitDesc();
    EUnitDesc(const char* name, uint16_t code, int decimals);

    // With 0x0001: "GASUNIT \"%S\" %#06x %d" (name, code, decimals);
    // otherwise the name.
    framework::EString Describe(uint32_t flags) const override;
    // NamedObject part, then the decimals (u16).
    void Serialize(framework::Archive& archive) override;

    int Code() const { return Id(); }
    int Decimals() const { return decimals_.load(); }
    void SetDecimals(int decimals) { decimals_.store(decimals); }

private:
    std::atomic<int> decimals_{0};
};

} // namespace gas

/*
 * Turns a contact pattern into text, parses digits back into one and moves it through an archive;
 * the first character stands for bit 0 in both text directions.
 */
#include "actions/CCPattern.h"

#include "framework/Archive.h"
#include "framework/FormatFlags.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"

namespace actions {

namespace {}

framework::EString CCPattern::Text(uint32_t flags) const {
    if (!enabled_) {
        if (flags & framework::fmtflags::kRemoteForm) return framework::EString("disabled");
        if (flags & framework::fmtflags::kForcePrimary) return framework::EString("DISABLED");
        return framework::LookupText(ids::text::kDisabled, flags);
    }
    framework::EString digits;
    for (int i = 0; i < kContacts; ++i)
        digits += ((bits_ >> i) & 1) ? '1' : '0';
    if (flags & framework::fmtflags::kRemoteForm) return "\"" + digits + '"';
    return digits;
}

bool CCPattern::ParseDigits(const framework::EString& digits) {
    if (digits.Length() > kContacts) return false;
    uint16_t bits = 0;
    // Short input leaves the remaining bits clear: "101" gives bits 0x005, which Text writes as
    // "101000000000". The result is built in a local, so a bad character later in the string
    // changes nothing.
    for (int i = 0; i < digits.Length(); ++i) {
        const char c = digits.CharAt(i);
        if (c != '0' && c != '1') return false;
        if (c == '1') bits |= static_cast<uint16_t>(1u << i);
    }
    bits_ = bits;
    enabled_ = true;
    return true;
}

void CCPattern::Serialize(framework::Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteU16(bits_);
        archive.WriteU8(enabled_ ? 1 : 0);
        archive.WriteU8(0);
        return;
    }
    const uint16_t bits = archive.ReadU16();
    const uint8_t enabled = archive.ReadU8();
    archive.ReadU8(); // digit order: lowest first everywhere in this system
    // A read error keeps both old values. Otherwise kMask drops stored bits above the twelfth, as
    // the constructor and SetBits do.
    if (archive.HasError()) return;
    bits_ = bits & kMask;
    enabled_ = enabled != 0;
}

} // namespace actions

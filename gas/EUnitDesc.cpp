/*
 * Builds, describes and stores one concentration unit, whose decimals are atomic and so need no
 * lock here.
 */
#include "gas/EUnitDesc.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"

namespace gas {

EUnitDesc::EUnitDesc() {
    SetClassId(kClassId);
}

EUnitDesc::EUnitDesc(const char* name, uint16_t code, int decimals)
    : framework::NamedObject(name, code), decimals_(decimals) {
    SetClassId(kClassId);
}

framework::EString EUnitDesc::Describe(uint32_t flags) const {
    if (flags & framework::fmtflags::kForcePrimary)
        return framework::FormatString("GASUNIT \"%S\" %#06x %d", PrimaryName(),
                                       static_cast<unsigned>(Id()), Decimals());
    return Name(flags);
}

void EUnitDesc::Serialize(framework::Archive& archive) {
    framework::NamedObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteU16(static_cast<uint16_t>(Decimals()));
        return;
    }
    const uint16_t decimals = archive.ReadU16();
    // A failed read keeps the previous decimals, although the base part has been read already.
    if (!archive.HasError()) SetDecimals(decimals);
}

} // namespace gas

#include "framework/RootObject.h"

#include "framework/Archive.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "ids/TextStrings.h"

namespace framework {

RootObject::~RootObject() = default;

EString RootObject::Describe(uint32_t) const {
    return EString();
}

void RootObject::Print(TextOutput& channel, uint32_t flags) const {
    EString text = Describe(flags | 0x0001);
    text.AppendLine();
    channel.WriteText(text);
}

// An override must keep the id first, since RootObjectList::Serialize peeks at it to choose the
// class.
void RootObject::Serialize(Archive& archive) {
    if (archive.IsStoring())
        archive.WriteU16(ClassId());
    else
        classId_ = archive.ReadU16();
}

EString RootObject::EditLabel() const {
    return LookupText(ids::text::kEdit, 0);
}

bool RootObject::Edit(EditContext*, uint32_t) {
    return false;
}

} // namespace framework

#include "actions/BasicAction.h"

#include "actions/ActionPlant.h"
#include "framework/Archive.h"
#include "framework/TextLookup.h"

#include <atomic>

namespace actions {

namespace {
struct TypeText {
    uint16_t classId;
    uint16_t textId;
};
constexpr TypeText kTypeTexts[] = {
    {classid::kGenerate, 51282},  {classid::kGpt, 9176},      {classid::kGptZ, 17368},
    {classid::kGptPreset, 32678}, {classid::kPurge, 41193},   {classid::kStandby, 64742},
    {classid::kDuration, 54077},  {classid::kExecSeq, 43748}, {classid::kSelectOutput, 47307},
    {classid::kCCOutput, 31101},  {classid::kManual, 12646},
};

constinit framework::ModuleSlot<ActionPlant> gPlant;
} // namespace

uint16_t TypeNameText(uint16_t classId) {
    for (const TypeText& t : kTypeTexts)
        if (t.classId == classId) return t.textId;
    return 0;
}

BasicAction::BasicAction(uint16_t classId, int origin) : origin_(origin) {
    SetClassId(classId);
}

BasicAction::BasicAction(const BasicAction& other)
    : framework::RootObject(other), origin_(other.origin_) {}

BasicAction::~BasicAction() = default;

framework::EString BasicAction::TypeName(uint32_t flags) const {
    return framework::LookupText(TypeNameText(ClassId()), flags);
}

framework::EString BasicAction::Describe(uint32_t flags) const {
    return TypeName(flags);
}

void BasicAction::Serialize(framework::Archive& archive) {
    if (archive.IsStoring())
        archive.WriteU16(ClassId());
    else
        archive.ReadU16();
}

void BasicAction::Execute(ActionModule&) {}

framework::EString BasicAction::ValueText(int, uint32_t) const {
    return framework::EString("XXXX");
}

framework::ModuleSlot<ActionPlant>& PlantSlot() {
    return gPlant;
}

ActionPlant& Plant() {
    static ActionPlant bare; // answers only: no state of its own
    ActionPlant* p = gPlant.Get();
    return p ? *p : bare;
}

} // namespace actions

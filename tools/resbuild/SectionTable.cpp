#include "tools/resbuild/SectionTable.h"

namespace resbuild {
namespace {

constexpr uint16_t kSetupVariableList = 24180;
constexpr uint16_t kNamedObjectList = 20404;
constexpr uint16_t kMenuList = 13188;

const SectionKind kSections[] = {
    // Identifies the database build; never loaded.
    {"Int Resources", kSetupVariableList, {25422}, 0},
    // Boolean, integer, float, float-with-warnings, enumeration, string.
    {"Setup Variables", kSetupVariableList, {23235, 663, 17919, 32589, 22125, 25422}, 3},
    // Loaded by the message display manager, which builds an ID index.
    {"Disp Messages", kNamedObjectList, {11634}, 2},
    {"Keyboard Menus", kMenuList, {4396}, 0},
    {"Operator Tokens", kNamedObjectList, {23990}, 1},
    {"Keyword Tokens", kNamedObjectList, {23990}, 1},
    {"Gas Units", kNamedObjectList, {16805}, 3},
    {"Gas Names", kNamedObjectList, {7027}, 3},
    // Texts repeat; they are looked up by ID only.
    {"Text Strings", kNamedObjectList, {46168}, 2},
    // Polynomials and piece-wise linear tables.
    {"Tables", kNamedObjectList, {9539, 62824}, 0},
};

} // namespace

int SectionOrder(std::string_view name) {
    for (int i = 0; i < SectionCount(); ++i)
        if (name == kSections[i].name) return i;
    return -1;
}

const SectionKind& SectionAt(int order) {
    return kSections[order];
}

int SectionCount() {
    return static_cast<int>(sizeof kSections / sizeof kSections[0]);
}

bool SectionAllows(const SectionKind& kind, uint16_t classId) {
    for (uint16_t id : kind.memberClasses)
        if (id != 0 && id == classId) return true;
    return false;
}

} // namespace resbuild

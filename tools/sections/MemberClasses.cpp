/*
 * Finds a member class by comparing the exact keyword with a fixed table.
 */
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

// The three menu item classes are not listed here; WriteMenu names them for the nested list of an
// EKeyboardMenu.
const MemberClass* const kMemberClasses[] = {
    &kStringVariableClass,  &kCommandTokenClass,  &kUnitDescClass,          &kGasDescClass,
    &kTextStringClass,      &kPolynomialClass,    &kLITableClass,           &kBooleanVariableClass,
    &kIntegerVariableClass, &kFloatVariableClass, &kFloatWarnVariableClass, &kEnumVariableClass,
    &kDisplayMessageClass,  &kKeyboardMenuClass,
};

} // namespace

const MemberClass* FindMemberClass(std::string_view keyword) {
    for (const MemberClass* c : kMemberClasses)
        if (keyword == c->keyword) return c;
    return nullptr;
}

} // namespace resbuild

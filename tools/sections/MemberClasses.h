// MemberClasses: the member classes known to the resource builder, one
// serialiser file each in this folder. A new class is a new file here plus
// one line in the table of MemberClasses.cpp.
#pragma once

#include "tools/resbuild/MemberClass.h"

namespace resbuild {

extern const MemberClass kStringVariableClass; // StringVariable
extern const MemberClass kCommandTokenClass;   // ECommandToken
extern const MemberClass kUnitDescClass;       // EUnitDesc
extern const MemberClass kGasDescClass;        // EGasDesc
extern const MemberClass kTextStringClass;     // ETextString
extern const MemberClass kDisplayMessageClass; // DisplayMessage
extern const MemberClass kPolynomialClass;     // Polynomial
extern const MemberClass kLITableClass;        // LITable
extern const MemberClass kBooleanVariableClass, kIntegerVariableClass, kFloatVariableClass,
    kFloatWarnVariableClass, kEnumVariableClass; // SetupVariables.cpp
extern const MemberClass kKeyboardMenuClass, kMenuItemClass, kSubMenuItemClass,
    kActionMenuItemClass; // KeyboardMenu.cpp

} // namespace resbuild

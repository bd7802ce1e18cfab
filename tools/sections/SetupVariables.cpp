// Setup variable definitions other than StringVariable (which has its own
// file): the NamedObject part, the level (u16), then the class's fields in
// the order SetupVariableList::LoadDefinitions reads them.
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

// The five variable class IDs must stay equal to those SectionTable.cpp allows in "Setup
// Variables". kEnumPair and kChoiceList are written only inside an EnumVariable.
constexpr uint16_t kBoolean = 23235;
constexpr uint16_t kInteger = 663;
constexpr uint16_t kFloat = 17919;
constexpr uint16_t kFloatWarn = 32589;
constexpr uint16_t kEnum = 22125;
constexpr uint16_t kEnumPair = 32414;
constexpr uint16_t kChoiceList = 20404;

void Head(MemberWriter& m, uint16_t classId) {
    m.NamedPart(classId);
    m.U16("level");
}

void WriteBoolean(MemberWriter& m) {
    Head(m, kBoolean);
    m.String("false text");
    m.String("true text");
    m.Bool16("value");
}

void WriteInteger(MemberWriter& m) {
    Head(m, kInteger);
    m.String("units");
    m.I32("outer low");
    m.I32("outer high");
    m.I32("low");
    m.I32("high");
    m.I32("value");
}

// Shared by both float classes, so a FloatWarnVariable matches a FloatVariable up to the value and
// adds its warning limits after it. A change here alters both stored forms.
void FloatFields(MemberWriter& m) {
    m.String("units");
    m.U16("precision");
    m.F32("outer low");
    m.F32("outer high");
    m.F32("low");
    m.F32("high");
    m.F32("value");
}

void WriteFloat(MemberWriter& m) {
    Head(m, kFloat);
    FloatFields(m);
}

void WriteFloatWarn(MemberWriter& m) {
    Head(m, kFloatWarn);
    FloatFields(m);
    m.F32("warning low");
    m.F32("warning high");
}

// The choices follow the selected ID as (ID, name, alternate name) triples.
void WriteEnum(MemberWriter& m) {
    Head(m, kEnum);
    m.U16("selected ID");
    // Taken after the selected ID so that only choice fields are counted: six fields left make two
    // choices.
    const int fields = m.Remaining();
    if (fields == 0 || fields % 3 != 0) m.Fail("choices: expected ID \"NAME\" \"ALT\" triples");
    // The choices are stored like a section: list class ID, count, then each choice behind its own
    // class ID. The count comes first, so it is worked out before the loop uses up the fields.
    m.WriteU16(kChoiceList);
    m.WriteU16(static_cast<uint16_t>(fields / 3));
    while (!m.Failed() && m.Remaining() > 0) {
        m.WriteU16(kEnumPair);
        m.U16("choice ID");
        m.String("choice name");
        m.String("choice alternate name");
    }
}

} // namespace

// The last string gives the source fields in the order the writer takes them, here and in the
// definitions below, so the two must change together.
const MemberClass kBooleanVariableClass = {
    "BooleanVariable", kBoolean, WriteBoolean,
    "ID \"NAME\" LEVEL \"FALSE_TEXT\" \"TRUE_TEXT\" VALUE(0|1)"};
const MemberClass kIntegerVariableClass = {
    "IntegerVariable", kInteger, WriteInteger,
    "ID \"NAME\" LEVEL \"UNITS\" OUTER_LOW OUTER_HIGH LOW HIGH VALUE"};
const MemberClass kFloatVariableClass = {
    "FloatVariable", kFloat, WriteFloat,
    "ID \"NAME\" LEVEL \"UNITS\" PRECISION OUTER_LOW OUTER_HIGH LOW HIGH VALUE"};
const MemberClass kFloatWarnVariableClass = {
    "FloatWarnVariable", kFloatWarn, WriteFloatWarn,
    "ID \"NAME\" LEVEL \"UNITS\" PRECISION OUTER_LOW OUTER_HIGH LOW HIGH VALUE WARN_LOW WARN_HIGH"};
const MemberClass kEnumVariableClass = {
    "EnumVariable", kEnum, WriteEnum,
    "ID \"NAME\" LEVEL SELECTED_ID CHOICE_ID \"CHOICE\" \"ALT\" ..."};

} // namespace resbuild

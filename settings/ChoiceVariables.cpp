// Boolean, enumeration and string variables.
#include "settings/VariableTypes.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/MemoryArchive.h"
#include "framework/TextLookup.h"

#include <algorithm>

namespace settings {

namespace {
constexpr uint16_t kChoiceListClass = NamedObjectList::kClassId;
constexpr int kMaxChoices = 256;

// The text of the default character set, for use before the text table is
// loaded: digits, letters, space, '@' and 28 punctuation characters.
const char kDefaultCharset[] = "0123456789"
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "abcdefghijklmnopqrstuvwxyz"
                               " @`~!#$%^&*()-_=+[]{}<>|;:,./?";

EString Quoted(const EString& text) {
    return EString("\"") + text + '"';
}
} // namespace

// ---- BooleanVariable

BooleanVariable::BooleanVariable() {
    SetClassId(kClassId);
}

bool BooleanVariable::Value() const {
    SemaphoreLock lock(Lock());
    return value_;
}

EString BooleanVariable::ValueText() const {
    SemaphoreLock lock(Lock());
    return value_ ? trueText_ : falseText_;
}

void BooleanVariable::SetBool(bool value) {
    Change([&] {
        value_ = value;
        return true;
    });
}

bool BooleanVariable::SetBoolByText(const EString& text) {
    if (text == falseText_) {
        SetBool(false);
        return true;
    }
    if (text == trueText_) {
        SetBool(true);
        return true;
    }
    return false;
}

EString BooleanVariable::Describe(uint32_t flags) const {
    SemaphoreLock lock(Lock());
    const EString& name = FormName(flags);
    const EString& text = value_ ? trueText_ : falseText_;
    if (!(flags & fmtflags::kRemoteForm) && (flags & fmtflags::kForcePrimary))
        return FormatString("%S=%S (%S or %S)", name, text, falseText_, trueText_);
    return FormatString("%S=%S", name, text);
}

void BooleanVariable::LoadDefinitionFields(Archive& archive) {
    archive.ReadString(falseText_);
    archive.ReadString(trueText_);
    value_ = archive.ReadU16() != 0;
}

void BooleanVariable::StoreValue(Archive& archive) const {
    archive.WriteU8(value_ ? 1 : 0);
    archive.WriteU8(0);
}

bool BooleanVariable::LoadValue(MemoryArchive& value, int valueBytes) {
    if (valueBytes != 2) return false;
    const uint8_t v = value.ReadU8();
    value.ReadU8();
    if (value.HasError()) return false;
    value_ = v != 0;
    return true;
}

// ---- EnumVariable

EnumVariable::EnumVariable() {
    SetClassId(kClassId);
}

const NamedObject* EnumVariable::Selected() const {
    return choices_.FindById(selectedId_);
}

uint16_t EnumVariable::SelectedId() const {
    SemaphoreLock lock(Lock());
    return selectedId_;
}

EString EnumVariable::SelectedName(uint32_t flags) const {
    SemaphoreLock lock(Lock());
    const NamedObject* pair = Selected();
    return pair ? pair->Name(flags) : EString();
}

EString EnumVariable::ChoiceNames(uint32_t flags) const {
    SemaphoreLock lock(Lock());
    EString names;
    for (NamedObject* pair : choices_.Members<NamedObject>()) {
        if (!names.IsEmpty()) names += ',';
        names += pair->Name(flags);
    }
    return names;
}

bool EnumVariable::SelectPairById(uint16_t id) {
    return Change([&] {
        if (!choices_.FindById(id)) return false;
        selectedId_ = id;
        return true;
    });
}

bool EnumVariable::SelectPairByName(const EString& name) {
    return Change([&] {
        const NamedObject* pair = choices_.FindByName(name);
        if (!pair) return false;
        selectedId_ = pair->Id();
        return true;
    });
}

EString EnumVariable::Describe(uint32_t flags) const {
    SemaphoreLock lock(Lock());
    if (flags & fmtflags::kRemoteForm)
        return PrimaryName() + "=" + Quoted(SelectedName(fmtflags::kForcePrimary));
    const EString& name = FormName(flags);
    if (flags & fmtflags::kForcePrimary)
        return FormatString("%S=%S (%S)", name, SelectedName(flags), ChoiceNames(flags));
    return FormatString("%S=%S", name, SelectedName(flags));
}

bool EnumVariable::DefinitionValid() const {
    return SetupVariable::DefinitionValid() && Selected() != nullptr;
}

bool EnumVariable::LoadChoices(Archive& archive) {
    const uint16_t listClass = archive.ReadU16();
    const int count = archive.ReadU16();
    if (archive.HasError() || listClass != kChoiceListClass || count > kMaxChoices) return false;
    for (int i = 0; i < count; ++i) {
        auto* pair = new EnumPair();
        pair->Serialize(archive);
        if (archive.HasError() || pair->ClassId() != classid::kEnumPair) {
            delete pair;
            return false;
        }
        const int length = std::max(pair->PrimaryName().Length(), pair->AlternateName().Length());
        longest_ = std::max(longest_, length);
        choices_.Append(pair);
    }
    choices_.BuildIndex(NamedObjectList::kNameIndex | NamedObjectList::kIdIndex);
    return true;
}

void EnumVariable::LoadDefinitionFields(Archive& archive) {
    selectedId_ = archive.ReadU16();
    if (!LoadChoices(archive)) MarkBroken();
}

void EnumVariable::StoreValue(Archive& archive) const {
    archive.WriteU16(selectedId_);
}

bool EnumVariable::LoadValue(MemoryArchive& value, int valueBytes) {
    if (valueBytes != 2) return false;
    const uint16_t id = value.ReadU16();
    if (value.HasError() || choices_.Count() == 0) return false;
    // A choice that no longer exists falls back to the first one.
    const auto* first = static_cast<NamedObject*>(choices_.At(choices_.FirstNode()));
    selectedId_ = choices_.FindById(id) ? id : first->Id();
    return true;
}

// ---- StringVariable

StringVariable::StringVariable() {
    SetClassId(kClassId);
}

EString StringVariable::Value() const {
    SemaphoreLock lock(Lock());
    return value_;
}

EString StringVariable::Charset() const {
    if (charsetText_ == 0) return ownCharset_;
    EString set = LookupText(charsetText_, fmtflags::kForcePrimary);
    if (charsetText_ == kDefaultCharsetText && set == EString("INVALID"))
        return EString(kDefaultCharset);
    return set;
}

void StringVariable::SetOwnCharset(const EString& charset, uint16_t textId) {
    SemaphoreLock lock(Lock());
    ownCharset_ = charset;
    charsetText_ = textId;
}

bool StringVariable::Acceptable(const EString& text) const {
    if (maxLength_ > 0 && text.Length() > maxLength_) return false;
    const EString set = Charset();
    if (set.IsEmpty()) return true;
    for (int i = 0; i < text.Length(); ++i)
        if (set.View().find(text.CharAt(i)) == std::string_view::npos) return false;
    return true;
}

bool StringVariable::SetString(const EString& text) {
    return Change([&] {
        if (!Acceptable(text)) return false;
        value_ = text;
        return true;
    });
}

int StringVariable::ValueRecordSize() const {
    SemaphoreLock lock(Lock());
    return value_.StoredSize() + kHeaderSize;
}

EString StringVariable::Describe(uint32_t flags) const {
    SemaphoreLock lock(Lock());
    return FormName(flags) + "=" + Quoted(value_);
}

void StringVariable::LoadDefinitionFields(Archive& archive) {
    archive.ReadString(value_);
}

void StringVariable::StoreValue(Archive& archive) const {
    archive.WriteString(value_);
}

bool StringVariable::LoadValue(MemoryArchive& value, int valueBytes) {
    EString text;
    value.ReadString(text);
    if (value.HasError() || static_cast<int>(value.GetPosition()) != valueBytes) return false;
    if (!Acceptable(text)) return false;
    value_ = text;
    return true;
}

} // namespace settings

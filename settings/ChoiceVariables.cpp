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
constexpr uint16_t kChoiceListClass = framework::NamedObjectList::kClassId;
constexpr int kMaxChoices = 256;

// The text of the default character set, for use before the text table is
// loaded: digits, letters, space, '@' and 28 punctuation characters.
const char kDefaultCharset[] = "0123456789"
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "abcdefghijklmnopqrstuvwxyz"
                               " @`~!#$%^&*()-_=+[]{}<>|;:,./?";

framework::EString Quoted(const framework::EString& text) {
    return framework::EString("\"") + text + '"';
}
} // namespace

// ---- BooleanVariable

BooleanVariable::BooleanVariable() {
    SetClassId(kClassId);
}

bool BooleanVariable::Value() const {
    framework::SemaphoreLock lock(Lock());
    return value_;
}

framework::EString BooleanVariable::ValueText() const {
    framework::SemaphoreLock lock(Lock());
    return value_ ? trueText_ : falseText_;
}

void BooleanVariable::SetBool(bool value) {
    Change([&] {
        value_ = value;
        return true;
    });
}

bool BooleanVariable::SetBoolByText(const framework::EString& text) {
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

framework::EString BooleanVariable::Describe(uint32_t flags) const {
    framework::SemaphoreLock lock(Lock());
    const framework::EString& name = FormName(flags);
    const framework::EString& text = value_ ? trueText_ : falseText_;
    if (!(flags & framework::fmtflags::kRemoteForm) && (flags & framework::fmtflags::kForcePrimary))
        return framework::FormatString("%S=%S (%S or %S)", name, text, falseText_, trueText_);
    return framework::FormatString("%S=%S", name, text);
}

void BooleanVariable::LoadDefinitionFields(framework::Archive& archive) {
    archive.ReadString(falseText_);
    archive.ReadString(trueText_);
    value_ = archive.ReadU16() != 0;
}

void BooleanVariable::StoreValue(framework::Archive& archive) const {
    archive.WriteU8(value_ ? 1 : 0);
    archive.WriteU8(0);
}

bool BooleanVariable::LoadValue(framework::MemoryArchive& value, int valueBytes) {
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

const framework::NamedObject* EnumVariable::Selected() const {
    return choices_.FindById(selectedId_);
}

uint16_t EnumVariable::SelectedId() const {
    framework::SemaphoreLock lock(Lock());
    return selectedId_;
}

framework::EString EnumVariable::SelectedName(uint32_t flags) const {
    framework::SemaphoreLock lock(Lock());
    const framework::NamedObject* pair = Selected();
    return pair ? pair->Name(flags) : framework::EString();
}

framework::EString EnumVariable::ChoiceNames(uint32_t flags) const {
    framework::SemaphoreLock lock(Lock());
    framework::EString names;
    for (framework::NamedObject* pair : choices_.Members<framework::NamedObject>()) {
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

bool EnumVariable::SelectPairByName(const framework::EString& name) {
    return Change([&] {
        const framework::NamedObject* pair = choices_.FindByName(name);
        if (!pair) return false;
        selectedId_ = pair->Id();
        return true;
    });
}

framework::EString EnumVariable::Describe(uint32_t flags) const {
    framework::SemaphoreLock lock(Lock());
    if (flags & framework::fmtflags::kRemoteForm)
        return PrimaryName() + "=" + Quoted(SelectedName(framework::fmtflags::kForcePrimary));
    const framework::EString& name = FormName(flags);
    if (flags & framework::fmtflags::kForcePrimary)
        return framework::FormatString("%S=%S (%S)", name, SelectedName(flags), ChoiceNames(flags));
    return framework::FormatString("%S=%S", name, SelectedName(flags));
}

bool EnumVariable::DefinitionValid() const {
    return SetupVariable::DefinitionValid() && Selected() != nullptr;
}

bool EnumVariable::LoadChoices(framework::Archive& archive) {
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
    choices_.BuildIndex(framework::NamedObjectList::kNameIndex |
                        framework::NamedObjectList::kIdIndex);
    return true;
}

void EnumVariable::LoadDefinitionFields(framework::Archive& archive) {
    selectedId_ = archive.ReadU16();
    if (!LoadChoices(archive)) MarkBroken();
}

void EnumVariable::StoreValue(framework::Archive& archive) const {
    archive.WriteU16(selectedId_);
}

bool EnumVariable::LoadValue(framework::MemoryArchive& value, int valueBytes) {
    if (valueBytes != 2) return false;
    const uint16_t id = value.ReadU16();
    if (value.HasError() || choices_.Count() == 0) return false;
    // A choice that no longer exists falls back to the first one.
    const auto* first = static_cast<framework::NamedObject*>(choices_.At(choices_.FirstNode()));
    selectedId_ = choices_.FindById(id) ? id : first->Id();
    return true;
}

// ---- StringVariable

StringVariable::StringVariable() {
    SetClassId(kClassId);
}

framework::EString StringVariable::Value() const {
    framework::SemaphoreLock lock(Lock());
    return value_;
}

framework::EString StringVariable::Charset() const {
    if (charsetText_ == 0) return ownCharset_;
    framework::EString set =
        framework::LookupText(charsetText_, framework::fmtflags::kForcePrimary);
    if (charsetText_ == kDefaultCharsetText && set == framework::EString("INVALID"))
        return framework::EString(kDefaultCharset);
    return set;
}

void StringVariable::SetOwnCharset(const framework::EString& charset, uint16_t textId) {
    framework::SemaphoreLock lock(Lock());
    ownCharset_ = charset;
    charsetText_ = textId;
}

bool StringVariable::Acceptable(const framework::EString& text) const {
    if (maxLength_ > 0 && text.Length() > maxLength_) return false;
    const framework::EString set = Charset();
    if (set.IsEmpty()) return true;
    for (int i = 0; i < text.Length(); ++i)
        if (set.View().find(text.CharAt(i)) == std::string_view::npos) return false;
    return true;
}

bool StringVariable::SetString(const framework::EString& text) {
    return Change([&] {
        if (!Acceptable(text)) return false;
        value_ = text;
        return true;
    });
}

int StringVariable::ValueRecordSize() const {
    framework::SemaphoreLock lock(Lock());
    return value_.StoredSize() + kHeaderSize;
}

framework::EString StringVariable::Describe(uint32_t flags) const {
    framework::SemaphoreLock lock(Lock());
    return FormName(flags) + "=" + Quoted(value_);
}

void StringVariable::LoadDefinitionFields(framework::Archive& archive) {
    archive.ReadString(value_);
}

void StringVariable::StoreValue(framework::Archive& archive) const {
    archive.WriteString(value_);
}

bool StringVariable::LoadValue(framework::MemoryArchive& value, int valueBytes) {
    framework::EString text;
    value.ReadString(text);
    if (value.HasError() || static_cast<int>(value.GetPosition()) != valueBytes) return false;
    if (!Acceptable(text)) return false;
    value_ = text;
    return true;
}

} // namespace settings

#include "remote/TokenVocabulary.h"

#include "framework/Archive.h"
#include "remote/ECommandToken.h"
#include "storage/LoadList.h"

#include <algorithm>
#include <memory>

namespace remote {

namespace {
constinit ModuleSlot<TokenVocabulary> gSlot;
} // namespace

bool TokenVocabulary::Load(FileSystem& fs) {
    const bool ops =
        storage::LoadList(operators_, fs, EString(kOperatorPath), NamedObjectList::kNameIndex);
    const bool keys =
        storage::LoadList(keywords_, fs, EString(kKeywordPath), NamedObjectList::kNameIndex);
    MeasureOperators();
    return ops && keys;
}

bool TokenVocabulary::LoadInto(NamedObjectList& list, Archive& archive) {
    archive.SetMode(Archive::kCreateMembers);
    list.Serialize(archive);
    list.BuildIndex(NamedObjectList::kNameIndex);
    return list.Count() > 0;
}

bool TokenVocabulary::LoadOperators(Archive& archive) {
    const bool ok = LoadInto(operators_, archive);
    MeasureOperators();
    return ok;
}

bool TokenVocabulary::LoadKeywords(Archive& archive) {
    return LoadInto(keywords_, archive);
}

void TokenVocabulary::Clear() {
    operators_.ClearList();
    keywords_.ClearList();
    longestOperator_ = 0;
}

void TokenVocabulary::AddOperator(const char* text, uint16_t code) {
    operators_.Add(new ECommandToken(text, code));
    operators_.BuildIndex(NamedObjectList::kNameIndex);
    MeasureOperators();
}

void TokenVocabulary::AddKeyword(const char* text, uint16_t code) {
    keywords_.Add(new ECommandToken(text, code));
    keywords_.BuildIndex(NamedObjectList::kNameIndex);
}

void TokenVocabulary::MeasureOperators() {
    longestOperator_ = 0;
    for (RootObject* member : operators_.Members())
        longestOperator_ =
            std::max(longestOperator_, static_cast<NamedObject*>(member)->PrimaryName().Length());
}

int TokenVocabulary::CodeOf(const NamedObjectList& list, std::string_view text) {
    if (text.empty()) return 0;
    const NamedObject* found = list.FindByName(EString(text));
    return found ? found->Id() : 0;
}

int TokenVocabulary::KeywordCode(std::string_view word) const {
    return CodeOf(keywords_, word);
}

int TokenVocabulary::KeywordCode(const EString& word) const {
    if (word.IsEmpty()) return 0;
    const NamedObject* found = keywords_.FindByName(word);
    return found ? found->Id() : 0;
}

int TokenVocabulary::OperatorCode(std::string_view text) const {
    return CodeOf(operators_, text);
}

ModuleSlot<TokenVocabulary>& VocabularySlot() {
    return gSlot;
}

TokenVocabulary* Vocabulary() {
    return gSlot.Get();
}

bool InitVocabulary(ModuleOwner<TokenVocabulary>& owner, FileSystem& fs) {
    RegisterCommandTokenClass();
    if (!owner) owner.Create();
    owner.Get()->Clear();
    return owner.Get()->Load(fs);
}

} // namespace remote

/*
 * Keeps two name-indexed lists, operators and keywords, and turns a text into its token code. The
 * lists are filled from the file system, from an archive or entry by entry; each change to the
 * operators is followed by a new measurement of the longest one. InitVocabulary prepares the
 * shared instance that Vocabulary() returns.
 */
#include "remote/TokenVocabulary.h"

#include "framework/Archive.h"
#include "remote/ECommandToken.h"
#include "storage/LoadList.h"

#include <algorithm>
#include <memory>

namespace remote {

namespace {
constinit framework::ModuleSlot<TokenVocabulary> gSlot;
} // namespace

bool TokenVocabulary::Load(storage::FileSystem& fs) {
    const bool ops = storage::LoadList(operators_, fs, framework::EString(kOperatorPath),
                                       framework::NamedObjectList::kNameIndex);
    // Loaded even when the operators failed, because the two results are combined only at the end.
    const bool keys = storage::LoadList(keywords_, fs, framework::EString(kKeywordPath),
                                        framework::NamedObjectList::kNameIndex);
    MeasureOperators();
    return ops && keys;
}

bool TokenVocabulary::LoadInto(framework::NamedObjectList& list, framework::Archive& archive) {
    archive.SetMode(framework::Archive::kCreateMembers);
    list.Serialize(archive);
    // The index is built after the members are read, so that it covers them.
    list.BuildIndex(framework::NamedObjectList::kNameIndex);
    // An archive that yields no members counts as a failure.
    return list.Count() > 0;
}

bool TokenVocabulary::LoadOperators(framework::Archive& archive) {
    const bool ok = LoadInto(operators_, archive);
    MeasureOperators();
    return ok;
}

bool TokenVocabulary::LoadKeywords(framework::Archive& archive) {
    return LoadInto(keywords_, archive);
}

void TokenVocabulary::Clear() {
    operators_.ClearList();
    keywords_.ClearList();
    longestOperator_ = 0;
}

void TokenVocabulary::AddOperator(const char* text, uint16_t code) {
    operators_.Add(new ECommandToken(text, code));
    operators_.BuildIndex(framework::NamedObjectList::kNameIndex);
    MeasureOperators();
}

void TokenVocabulary::AddKeyword(const char* text, uint16_t code) {
    keywords_.Add(new ECommandToken(text, code));
    keywords_.BuildIndex(framework::NamedObjectList::kNameIndex);
}

// Starts again from 0, so the length can also shrink: "<" and "<=" give 2, an empty list gives 0.
// The cast requires that members are NamedObjects.
void TokenVocabulary::MeasureOperators() {
    longestOperator_ = 0;
    for (framework::RootObject* member : operators_.Members())
        longestOperator_ = std::max(
            longestOperator_, static_cast<framework::NamedObject*>(member)->PrimaryName().Length());
}

int TokenVocabulary::CodeOf(const framework::NamedObjectList& list, std::string_view text) {
    if (text.empty()) return 0;
    const framework::NamedObject* found = list.FindByName(framework::EString(text));
    // 0 means not found, so an entry with id 0 could not be told from a missing one.
    return found ? found->Id() : 0;
}

int TokenVocabulary::KeywordCode(std::string_view word) const {
    return CodeOf(keywords_, word);
}

// Searches directly instead of through CodeOf, which would build a second EString from the word.
int TokenVocabulary::KeywordCode(const framework::EString& word) const {
    if (word.IsEmpty()) return 0;
    const framework::NamedObject* found = keywords_.FindByName(word);
    return found ? found->Id() : 0;
}

int TokenVocabulary::OperatorCode(std::string_view text) const {
    return CodeOf(operators_, text);
}

framework::ModuleSlot<TokenVocabulary>& VocabularySlot() {
    return gSlot;
}

TokenVocabulary* Vocabulary() {
    return gSlot.Get();
}

bool InitVocabulary(framework::ModuleOwner<TokenVocabulary>& owner, storage::FileSystem& fs) {
    RegisterCommandTokenClass();
    if (!owner) owner.Create();
    // A repeated call reuses the object but empties it first, so the old tokens are gone even if
    // Load then fails.
    owner.Get()->Clear();
    return owner.Get()->Load(fs);
}

} // namespace remote

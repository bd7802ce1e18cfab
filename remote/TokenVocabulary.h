// TokenVocabulary: the keyword and operator lists of the remote command
// language, loaded from the resource sections "Keyword Tokens" and
// "Operator Tokens".
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/NamedObjectList.h"
#include "storage/Forward.h"

#include <string_view>

namespace remote {

class TokenVocabulary {
public:
    static constexpr const char* kOperatorPath = "RESOURCE/Operator Tokens";
    static constexpr const char* kKeywordPath = "RESOURCE/Keyword Tokens";

    TokenVocabulary() = default;
    TokenVocabulary(const TokenVocabulary&) = delete;
    TokenVocabulary& operator=(const TokenVocabulary&) = delete;

    // Both sections from the resource volume; false when either is missing
    // or damaged (what did load is kept).
    bool Load(storage::FileSystem& fs);
    // One stored list each (tests, tools). False when nothing was loaded.
    bool LoadOperators(framework::Archive& archive);
    bool LoadKeywords(framework::Archive& archive);
    // Empties both lists.
    void Clear();
    // Adds one token by hand (tests).
    void AddOperator(const char* text, uint16_t code);
    void AddKeyword(const char* text, uint16_t code);

    // Token code of a keyword (any case), or 0.
    int KeywordCode(std::string_view word) const;
    int KeywordCode(const framework::EString& word) const;
    int KeywordCode(const char* word) const { return KeywordCode(std::string_view(word)); }
    // Token code of an operator text, or 0.
    int OperatorCode(std::string_view text) const;
    // Length of the longest operator text (bounds the operator match).
    int LongestOperator() const { return longestOperator_; }

    const framework::NamedObjectList& Operators() const { return operators_; }
    const framework::NamedObjectList& Keywords() const { return keywords_; }

private:
    static bool LoadInto(framework::NamedObjectList& list, framework::Archive& archive);
    static int CodeOf(const framework::NamedObjectList& list, std::string_view text);
    void MeasureOperators();

    framework::NamedObjectList operators_;
    framework::NamedObjectList keywords_;
    int longestOperator_ = 0;
};

// The instrument's vocabulary, created at the port set-up; null before and
// once its owner has let it go (the protocols must be gone by then).
framework::ModuleSlot<TokenVocabulary>& VocabularySlot();
TokenVocabulary* Vocabulary();
// Registers ECommandToken and loads both sections from `fs` into the
// vocabulary of `owner` (made on the first call, reloaded on the next),
// before the ports' protocols are created. False when a section is missing.
bool InitVocabulary(framework::ModuleOwner<TokenVocabulary>& owner, storage::FileSystem& fs);

} // namespace remote

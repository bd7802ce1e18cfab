// TokenVocabulary: the keyword and operator lists of the remote command
// language, loaded from the resource sections "Keyword Tokens" and
// "Operator Tokens".
#pragma once

#include "framework/NamedObjectList.h"

#include <string_view>

class Archive;
class FileSystem;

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
    bool Load(FileSystem& fs);
    // One stored list each (tests, tools). False when nothing was loaded.
    bool LoadOperators(Archive& archive);
    bool LoadKeywords(Archive& archive);
    // Empties both lists.
    void Clear();
    // Adds one token by hand (tests).
    void AddOperator(const char* text, uint16_t code);
    void AddKeyword(const char* text, uint16_t code);

    // Token code of a keyword (any case), or 0.
    int KeywordCode(std::string_view word) const;
    int KeywordCode(const EString& word) const;
    int KeywordCode(const char* word) const { return KeywordCode(std::string_view(word)); }
    // Token code of an operator text, or 0.
    int OperatorCode(std::string_view text) const;
    // Length of the longest operator text (bounds the operator match).
    int LongestOperator() const { return longestOperator_; }

    const NamedObjectList& Operators() const { return operators_; }
    const NamedObjectList& Keywords() const { return keywords_; }

private:
    static bool LoadInto(NamedObjectList& list, Archive& archive);
    static int CodeOf(const NamedObjectList& list, std::string_view text);
    void MeasureOperators();

    NamedObjectList operators_;
    NamedObjectList keywords_;
    int longestOperator_ = 0;
};

// The instrument's vocabulary, created at the port set-up; null before.
TokenVocabulary* Vocabulary();
// Registers ECommandToken and loads both sections from `fs`, before the
// ports' protocols are created. Calling it again reloads the same object
// (tests). False when a section is missing.
bool InitVocabulary(FileSystem& fs);
// Installs a vocabulary built elsewhere (tests); null removes it.
void SetVocabulary(TokenVocabulary* vocabulary);
// Deletes the instrument's vocabulary; the protocols must be gone.
void ShutdownVocabulary();

} // namespace remote

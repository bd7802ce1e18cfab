// Tokenizer: splits one command line into the tokens of the remote command
// language (numbers, quoted strings, operators, keywords and object names).
// A pure parser: it holds the line and never reads or writes a channel.
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"
#include "remote/TokenCodes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace remote {

class TokenVocabulary;

class Tokenizer {
public:
    static constexpr int kMaxLineSize = 1000;

    // `vocabulary` may be null (no keywords, no operators). A line size
    // outside 1 to kMaxLineSize becomes kMaxLineSize.
    Tokenizer(const TokenVocabulary* vocabulary, int lineSize);
    virtual ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // Replaces the line. Only the bytes before the first CR or LF count,
    // filtered as LineAssembler does and cut at the line size.
    void SetLine(std::string_view text);
    // Scans the next token of the line and makes it current; kEndOfLine
    // once the line is used up. An unrecognized token (kUnrecognized)
    // leaves the position where it was.
    int Scan(int hint = 0);

    int Code() const { return code_; }
    const framework::EString& Text() const { return text_; }
    int32_t Integer() const { return integer_; }
    float Real() const { return real_; }
    framework::NamedObject* Object() const { return object_; }
    bool IsHex() const { return hex_; }

    const std::string& Line() const { return line_; }
    int Position() const { return pos_; }
    int LineSize() const { return lineSize_; }
    const TokenVocabulary* Vocabulary() const { return vocabulary_; }

    // Overwrites the line and the current token (after a password).
    void Scrub();

    static bool IsOperatorChar(char c);

protected:
    // Classifies a word that is not a keyword: sets the code (and the
    // object of an object name) and returns true, or returns false (the
    // word is unrecognized). The base recognizes nothing.
    virtual bool ClassifyWord(const framework::EString& word, int& code,
                              framework::NamedObject*& object);
    // Clears the current token (code kEndOfLine).
    void ClearToken();

private:
    char At(int i) const { return i < static_cast<int>(line_.size()) ? line_[i] : '\0'; }
    bool NumbersTried(char c, int hint) const;
    bool ScanNumber();
    bool ScanHex();
    bool ScanDecimal();
    bool ScanReal();
    int ScanOperator();
    int ScanString();
    int ScanWord();
    int Unrecognized(int length);
    int Accept(int code, int length);

    const TokenVocabulary* vocabulary_;
    int lineSize_;
    std::string line_;
    int pos_ = 0;

    int code_ = tok::kEndOfLine;
    framework::EString text_; // refilled token by token: keeps its buffer
    framework::EString word_; // the word being classified
    int32_t integer_ = 0;
    float real_ = 0.0f;
    framework::NamedObject* object_ = nullptr;
    bool hex_ = false;
};

} // namespace remote

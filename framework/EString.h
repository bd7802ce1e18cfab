// EString: the one string class of the instrument software.
//
// An empty string uses a one-byte built-in buffer; a string of length n uses
// a heap buffer of n + 1 rounded up to a multiple of 16. The case-sensitive
// flag belongs to the variable, not to the value: assignment does not copy it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace framework {

class Archive;

class EString {
public:
    EString();
    EString(const char* text, int maxLength = -1);
    EString(const EString& other);
    EString(const EString& other, int maxLength);
    EString(EString&& other) noexcept;
    EString(char c, int count);
    explicit EString(char c);
    EString(std::string_view text);
    ~EString();

    EString& operator=(const EString& other);
    EString& operator=(EString&& other) noexcept;
    EString& operator=(const char* text);
    EString& operator=(char c);

    EString& operator+=(const EString& other);
    EString& operator+=(const char* text);
    EString& operator+=(char c);
    EString& Append(const char* text, int count);
    EString& AppendLine(); // "\r\n"

    friend EString operator+(const EString& a, const EString& b);
    friend EString operator+(const char* a, const EString& b);
    friend EString operator+(const EString& a, char c);

    int Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    const char* c_str() const { return data_; }
    operator const char*() const { return data_; }
    std::string_view View() const { return {data_, static_cast<size_t>(length_)}; }
    std::string Str() const { return std::string(data_, static_cast<size_t>(length_)); }
    int Capacity() const { return capacity_; }

    void Clear(); // frees the heap buffer, keeps the case-sensitive flag
    // Replaces the content with `count` characters of `text` (not inside
    // this string), keeping the buffer when they fit: for strings that are
    // refilled again and again.
    void Assign(const char* text, int count);
    // Cuts the string to `length` characters, keeping its buffer.
    void Truncate(int length);

    void Insert(int position, const EString& other, int count = -1);
    void InsertChars(int position, char c, int count);
    void Delete(int position, int count = -1);
    void Fill(int position, char c, int count);

    EString Left(int count) const;
    EString Mid(int position, int count = -1) const;
    EString Right(int count) const;
    char CharAt(int position) const;

    int FindChar(int start, char c, bool forward = true) const;
    int FindFirst(char c) const;
    int FindLast(char c) const;

    void ToUpper();
    void ToLower();
    void Reverse();

    // -1, 0 or 1. Byte comparison only when both are case-sensitive.
    int Compare(const EString& other) const;
    // Case-sensitive when this string is; a null text ranks below everything.
    int Compare(const char* text) const;

    bool operator==(const EString& o) const { return Compare(o) == 0; }
    bool operator!=(const EString& o) const { return Compare(o) != 0; }
    bool operator<(const EString& o) const { return Compare(o) < 0; }
    bool operator>(const EString& o) const { return Compare(o) > 0; }
    bool operator<=(const EString& o) const { return Compare(o) <= 0; }
    bool operator>=(const EString& o) const { return Compare(o) >= 0; }
    bool operator==(const char* t) const;
    bool operator!=(const char* t) const { return !(*this == t); }

    // This string is a wildcard pattern ('*' any run, '?' one character).
    bool Matches(const EString& subject) const;

    void SetCaseSensitive(bool on) { caseSensitive_ = on; }
    bool IsCaseSensitive() const { return caseSensitive_; }

    // Stored form: length byte (255 escapes to a u16 length), then characters.
    void Store(Archive& archive) const;
    void Load(Archive& archive);
    int StoredSize() const { return length_ > 254 ? length_ + 3 : length_ + 1; }

    // Front-panel entry of the text; needs the front panel's editors.
    bool EditText(const EString& prompt, const char* charset, uint32_t options);

private:
    void AssignContent(const char* text, int count);
    void ReserveFor(int length, bool preserve);
    static int RoundedCapacity(int length);

    char* data_;
    int length_ = 0;
    int capacity_ = 1;
    char builtin_[1] = {0};
    bool caseSensitive_ = false;
};

} // namespace framework

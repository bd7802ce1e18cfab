// EString: the one string class of the instrument software.
//
// Buffer rules: an empty string points at its one-byte built-in buffer
// (capacity 1); a string of length n >= 1 owns a heap buffer whose capacity
// is n + 1 rounded up to a multiple of 16. Assignment reallocates only when
// that rounded capacity differs from the current one; appending and
// inserting grow to the rounded size of the new length + 1.
//
// A NUL character is never stored: single-character operations given '\0'
// do nothing (or give the empty string), and texts stop at their first NUL,
// so `Length()` always equals `strlen(c_str())`.
#include "framework/EString.h"

#include "framework/FrontPanel.h"

#include "framework/Archive.h"
#include "platform/DebugOutput.h"

#include <cstring>
#include <functional>
#include <memory>

namespace framework {

namespace {

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of `text` limited to `maxLength` (negative = no limit).
int BoundedLength(const char* text, int maxLength) {
    if (text == nullptr || maxLength == 0) return 0;
    if (maxLength < 0) return static_cast<int>(std::strlen(text));
    const void* nul = std::memchr(text, 0, static_cast<size_t>(maxLength));
    return nul ? static_cast<int>(static_cast<const char*>(nul) - text) : maxLength;
}

// Three-way comparison of two byte ranges, optionally folding ASCII letters
// (to lower case, as the host C library's case-insensitive compare does).
int CompareRanges(const char* a, int la, const char* b, int lb, bool caseSensitive) {
    const int n = la < lb ? la : lb;
    for (int i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (!caseSensitive) {
            ca = static_cast<unsigned char>(LowerAscii(static_cast<char>(ca)));
            cb = static_cast<unsigned char>(LowerAscii(static_cast<char>(cb)));
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (la == lb) return 0;
    return la < lb ? -1 : 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and buffer management

int EString::RoundedCapacity(int length) {
    // n + 1 rounded up to a multiple of 16; a request of 0 means 16.
    const int need = length + 1;
    if (need <= 0) return 16;
    return (need + 15) & ~15;
}

EString::EString() : data_(builtin_) {}

EString::EString(const char* text, int maxLength) : data_(builtin_) {
    AssignContent(text, BoundedLength(text, maxLength));
}

EString::EString(const EString& other) : data_(builtin_) {
    AssignContent(other.data_, other.length_);
}

EString::EString(const EString& other, int maxLength) : data_(builtin_) {
    int n = other.length_;
    if (maxLength >= 0 && maxLength < n) n = maxLength;
    AssignContent(other.data_, n);
}

EString::EString(EString&& other) noexcept : data_(builtin_) {
    if (other.data_ != other.builtin_) {
        data_ = other.data_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        other.data_ = other.builtin_;
        other.length_ = 0;
        other.capacity_ = 1;
        other.builtin_[0] = 0;
    }
}

EString::EString(char c, int count) : data_(builtin_) {
    if (c == 0 || count <= 0) return;
    ReserveFor(count, false);
    std::memset(data_, c, static_cast<size_t>(count));
    length_ = count;
    data_[length_] = 0;
}

EString::EString(char c) : EString(c, 1) {}

EString::EString(std::string_view text) : data_(builtin_) {
    int n = static_cast<int>(text.size());
    if (n > 0) n = BoundedLength(text.data(), n);
    AssignContent(text.data(), n);
}

EString::~EString() {
    if (data_ != builtin_) delete[] data_;
}

// Replaces the content with `count` characters of `text` (which may point
// into this string). Reallocates only when the rounded capacity changes.
void EString::AssignContent(const char* text, int count) {
    if (text == nullptr || count <= 0) {
        Clear();
        return;
    }
    const int cap = RoundedCapacity(count);
    if (cap != capacity_) {
        char* buffer = new char[static_cast<size_t>(cap)];
        std::memcpy(buffer, text, static_cast<size_t>(count));
        if (data_ != builtin_) delete[] data_;
        data_ = buffer;
        capacity_ = cap;
    } else {
        std::memmove(data_, text, static_cast<size_t>(count));
    }
    length_ = count;
    data_[length_] = 0;
}

// Makes room for a string of `length` characters (length >= 1). Grows to the
// rounded capacity when the current buffer is too small; never shrinks.
void EString::ReserveFor(int length, bool preserve) {
    if (length < 1) return;
    if (data_ != builtin_ && length + 1 <= capacity_) return;
    const int cap = RoundedCapacity(length);
    char* buffer = new char[static_cast<size_t>(cap)];
    if (preserve && length_ > 0)
        std::memcpy(buffer, data_, static_cast<size_t>(length_ + 1));
    else
        buffer[0] = 0;
    if (data_ != builtin_) delete[] data_;
    data_ = buffer;
    capacity_ = cap;
    if (!preserve) length_ = 0;
}

void EString::Assign(const char* text, int count) {
    if (text == nullptr || count <= 0) {
        Truncate(0);
        return;
    }
    Truncate(0);
    ReserveFor(count, false);
    std::memcpy(data_, text, static_cast<size_t>(count));
    length_ = count;
    data_[length_] = 0;
}

// The cut-off characters are zeroed: a token that held a secret leaves
// nothing behind in the kept buffer.
void EString::Truncate(int length) {
    if (length < 0 || length >= length_) return;
    std::memset(data_ + length, 0, static_cast<size_t>(length_ - length));
    length_ = length;
}

void EString::Clear() {
    if (data_ != builtin_) delete[] data_;
    data_ = builtin_;
    builtin_[0] = 0;
    length_ = 0;
    capacity_ = 1;
}

// ---------------------------------------------------------------------------
// Assignment and appending

EString& EString::operator=(const EString& other) {
    if (this != &other) AssignContent(other.data_, other.length_);
    return *this;
}

EString& EString::operator=(EString&& other) noexcept {
    if (this == &other) return *this;
    if (other.data_ == other.builtin_) {
        Clear();
        return *this;
    }
    if (data_ != builtin_) delete[] data_;
    data_ = other.data_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.data_ = other.builtin_;
    other.builtin_[0] = 0;
    other.length_ = 0;
    other.capacity_ = 1;
    return *this;
}

EString& EString::operator=(const char* text) {
    AssignContent(text, BoundedLength(text, -1));
    return *this;
}

EString& EString::operator=(char c) {
    if (c == 0) {
        Clear();
    } else {
        AssignContent(&c, 1);
    }
    return *this;
}

EString& EString::Append(const char* text, int count) {
    count = BoundedLength(text, count);
    if (count <= 0) return *this;
    // `text` may point into this string's own buffer.
    const std::less<const char*> before;
    if (data_ != builtin_ && !before(text, data_) && before(text, data_ + capacity_)) {
        const EString copy(text, count);
        return Append(copy.data_, copy.length_);
    }
    ReserveFor(length_ + count, true);
    std::memcpy(data_ + length_, text, static_cast<size_t>(count));
    length_ += count;
    data_[length_] = 0;
    return *this;
}

EString& EString::operator+=(const EString& other) {
    if (&other == this) {
        const EString copy(other);
        return Append(copy.data_, copy.length_);
    }
    return Append(other.data_, other.length_);
}

EString& EString::operator+=(const char* text) {
    return Append(text, -1);
}

EString& EString::operator+=(char c) {
    if (c != 0) Append(&c, 1);
    return *this;
}

EString& EString::AppendLine() {
    return Append("\r\n", 2);
}

EString operator+(const EString& a, const EString& b) {
    EString r(a);
    r += b;
    return r;
}

EString operator+(const char* a, const EString& b) {
    EString r(a);
    r += b;
    return r;
}

EString operator+(const EString& a, char c) {
    EString r(a);
    r += c;
    return r;
}

// ---------------------------------------------------------------------------
// Editing

void EString::Insert(int position, const EString& other, int count) {
    if (position < 0 || position > length_) return;
    if (count == 0 || other.length_ == 0) return;
    if (count < 0 || count > other.length_) count = other.length_;
    if (&other == this) {
        const EString copy(other, count);
        Insert(position, copy, count);
        return;
    }
    ReserveFor(length_ + count, true);
    std::memmove(data_ + position + count, data_ + position,
                 static_cast<size_t>(length_ - position + 1));
    std::memcpy(data_ + position, other.data_, static_cast<size_t>(count));
    length_ += count;
}

void EString::InsertChars(int position, char c, int count) {
    if (position < 0 || position > length_) return;
    if (count <= 0 || c == 0) return;
    ReserveFor(length_ + count, true);
    std::memmove(data_ + position + count, data_ + position,
                 static_cast<size_t>(length_ - position + 1));
    std::memset(data_ + position, c, static_cast<size_t>(count));
    length_ += count;
}

void EString::Delete(int position, int count) {
    if (position < 0 || position >= length_ || count == 0) return;
    if (count < 0 || count >= length_ - position) {
        // Truncate at position.
        if (position == 0) {
            Clear();
            return;
        }
        length_ = position;
        data_[length_] = 0;
        return;
    }
    std::memmove(data_ + position, data_ + position + count,
                 static_cast<size_t>(length_ - position - count + 1));
    length_ -= count;
}

void EString::Fill(int position, char c, int count) {
    if (c == 0 || count == 0) return;
    if (position < 0 || position >= length_) return;
    if (count < 0) count = length_ - position;
    if (count > length_ - position) return;
    std::memset(data_ + position, c, static_cast<size_t>(count));
}

// ---------------------------------------------------------------------------
// Sub-strings and characters

EString EString::Left(int count) const {
    if (count < 0 || count >= length_) return *this;
    return EString(*this, count);
}

EString EString::Mid(int position, int count) const {
    if (position < 0 || position >= length_ || count == 0) return EString();
    int n = length_ - position;
    if (count > 0 && count < n) n = count;
    return EString(data_ + position, n);
}

EString EString::Right(int count) const {
    if (count < 0 || count >= length_) return *this;
    if (count == 0) return EString();
    return EString(data_ + length_ - count, count);
}

char EString::CharAt(int position) const {
    if (position < 0 || position >= length_) return 0;
    return data_[position];
}

int EString::FindChar(int start, char c, bool forward) const {
    if (start < 0 || start >= length_) return -1;
    const char key = caseSensitive_ ? c : UpperAscii(c);
    const int step = forward ? 1 : -1;
    for (int i = start; i >= 0 && i < length_; i += step) {
        const char ch = caseSensitive_ ? data_[i] : UpperAscii(data_[i]);
        if (ch == key) return i;
    }
    return -1;
}

int EString::FindFirst(char c) const {
    return FindChar(0, c, true);
}

int EString::FindLast(char c) const {
    return FindChar(length_ - 1, c, false);
}

void EString::ToUpper() {
    for (int i = 0; i < length_; ++i)
        data_[i] = UpperAscii(data_[i]);
}

void EString::ToLower() {
    for (int i = 0; i < length_; ++i)
        data_[i] = LowerAscii(data_[i]);
}

void EString::Reverse() {
    for (int i = 0, j = length_ - 1; i < j; ++i, --j) {
        const char t = data_[i];
        data_[i] = data_[j];
        data_[j] = t;
    }
}

// ---------------------------------------------------------------------------
// Comparison and wildcard match

int EString::Compare(const EString& other) const {
    return CompareRanges(data_, length_, other.data_, other.length_,
                         caseSensitive_ && other.caseSensitive_);
}

int EString::Compare(const char* text) const {
    if (text == nullptr) {
        platform::DebugOutput("Trying to compare a null in EString compare\r\n");
        return -1;
    }
    return CompareRanges(data_, length_, text, static_cast<int>(std::strlen(text)), caseSensitive_);
}

bool EString::operator==(const char* t) const {
    return Compare(t) == 0;
}

bool EString::Matches(const EString& subject) const {
    const bool exact = caseSensitive_ && subject.caseSensitive_;
    auto same = [exact](char a, char b) { return exact ? a == b : UpperAscii(a) == UpperAscii(b); };
    const char* pat = data_;
    const int plen = length_;
    const char* sub = subject.data_;
    const int slen = subject.length_;

    int p = 0;
    int s = 0;
    while (p < plen) {
        const char c = pat[p];
        if (c == '*') {
            while (p < plen && pat[p] == '*')
                ++p;
            if (p == plen) return true; // a trailing '*' takes any remainder
            // The literal run up to the next '?', '*' or the end.
            int q = p;
            while (q < plen && pat[q] != '*' && pat[q] != '?')
                ++q;
            const int run = q - p;
            // First position where the run fits is taken for good.
            bool found = false;
            for (int i = s; i + run <= slen; ++i) {
                int k = 0;
                while (k < run && same(pat[p + k], sub[i + k]))
                    ++k;
                if (k == run) {
                    s = i + run;
                    found = true;
                    break;
                }
            }
            if (!found) return false;
            p = q;
        } else if (c == '?') {
            if (s >= slen) return false;
            ++s;
            ++p;
        } else {
            if (s >= slen || !same(c, sub[s])) return false;
            ++s;
            ++p;
        }
    }
    return s == slen;
}

// ---------------------------------------------------------------------------
// Stored form

void EString::Store(Archive& archive) const {
    // The stored form cannot hold more than 65535 characters; a longer
    // string is stored cut to that length.
    const int n = length_ > 0xFFFF ? 0xFFFF : length_;
    if (n <= 254) {
        archive.WriteU8(static_cast<uint8_t>(n));
    } else {
        archive.WriteU8(255);
        archive.WriteU16(static_cast<uint16_t>(n));
    }
    if (n > 0) archive.WriteBytes(data_, n);
}

void EString::Load(Archive& archive) {
    // A failed read of the length reads as 0 and clears the string.
    int n = archive.ReadU8();
    if (n == 255) n = archive.ReadU16();
    if (n <= 0) {
        Clear();
        return;
    }
    // At most 65535 characters; only the characters actually read are kept
    // (a short read leaves the part that arrived), up to the first NUL.
    char local[256];
    std::unique_ptr<char[]> heap;
    char* buffer = local;
    if (n > static_cast<int>(sizeof local)) {
        heap = std::make_unique<char[]>(static_cast<size_t>(n));
        buffer = heap.get();
    }
    int got = archive.ReadBytes(buffer, n);
    if (got < 0) got = 0;
    if (got > n) got = n;
    AssignContent(buffer, BoundedLength(buffer, got));
}

// ---------------------------------------------------------------------------
// Front-panel entry

bool EString::EditText(const EString& prompt, const char* charset, uint32_t options) {
    panel::Services* p = panel::Get();
    if (!p) return false;
    EString text = *this;
    if (!p->EditText(text, prompt, static_cast<int>(options), EString(charset ? charset : "")))
        return false;
    *this = text;
    return true;
}

} // namespace framework

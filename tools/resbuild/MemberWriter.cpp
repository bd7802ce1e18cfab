#include "tools/resbuild/MemberWriter.h"

#include "tools/resbuild/MemberClass.h"

#include "framework/Archive.h"
#include "framework/EString.h"
#include "framework/MemoryArchive.h"

#include <charconv>
#include <cmath>

namespace resbuild {

// Takes sign, prefix and digits apart by hand, because from_chars knows no 0x prefix. "-0x10" sets
// negative, skips to "10" in base 16, reads 16 and yields -16. The value is stored before the
// range check, so use it only when the result is true.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    int base = 10;
    // Needs at least one character after the prefix; a bare "0x" stays decimal, stops at the x and
    // is refused because the word is not used up.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Refuses an empty number and a second sign, as in "--5" or "0x-5".
    if (p == end || *p == '+' || *p == '-') return false;
    uint64_t magnitude = 0;
    const auto result = std::from_chars(p, end, magnitude, base);
    // The bound of 2^40 keeps the conversion to a signed value and its negation free of overflow,
    // and still exceeds the ranges asked for in this file.
    if (result.ec != std::errc() || result.ptr != end || magnitude > (uint64_t{1} << 40))
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return value >= low && value <= high;
}

// Independent of the locale, so the decimal separator is always a point. The whole word must be
// used up, which refuses "1.5x", and the finite check refuses "inf" and "nan", which from_chars
// accepts.
bool ParseFloat(const std::string& text, float& value) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (p == end || *p == '+') return false;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

MemberWriter::MemberWriter(const MemberClass& cls, const SourceLine& line, framework::Archive& out,
                           Diagnostics& diag, LineCursor* cursor)
    : class_(cls), out_(out), diag_(diag), cursor_(cursor), keyword_(line.tokens.front().text),
      line_(line.line) {
    for (size_t i = 1; i < line.tokens.size(); ++i) {
        const Token& t = line.tokens[i];
        (t.kind == Token::Kind::Option ? options_ : fields_).push_back(&t);
    }
    optionUsed_.assign(options_.size(), false);
}

// Returns false so a check can fail and return in one statement. Only the first error is printed;
// ownError_ makes Finish add the expected fields.
bool MemberWriter::FailAt(const Token& token, const std::string& message) {
    if (!failed_) diag_.Error(token.line, keyword_ + ": " + message);
    failed_ = ownError_ = true;
    return false;
}

void MemberWriter::Fail(const std::string& message) {
    if (!failed_) diag_.Error(line_, keyword_ + ": " + message);
    failed_ = ownError_ = true;
}

// Hands out the next positional field, or null once the member has failed or has run out of
// fields; callers stop on null without reporting again. The name in what serves only the message.
const Token* MemberWriter::Next(const char* what) {
    if (failed_) return nullptr;
    if (next_ >= fields_.size()) {
        Fail(std::string("missing field '") + what + "'");
        return nullptr;
    }
    return fields_[next_++];
}

bool MemberWriter::Number(const char* what, int64_t low, int64_t high, int64_t& value) {
    const Token* t = Next(what);
    if (t == nullptr) return false;
    // Quoted digits are a string and not a number, so "5" in quotes is refused.
    if (t->quoted || !ParseInteger(t->text, low, high, value))
        return FailAt(*t, std::string("field '") + what + "': expected a number from " +
                              std::to_string(low) + " to " + std::to_string(high) + ", got '" +
                              t->text + "'");
    last_ = value;
    return true;
}

bool MemberWriter::CheckString(const Token& token, const char* what) {
    if (!token.quoted)
        return FailAt(token, std::string("field '") + what + "': expected a quoted string, got '" +
                                 token.text + "'");
    if (token.text.size() > 0xFFFF)
        return FailAt(token, std::string("field '") + what + "': longer than 65535 characters");
    return true;
}

void MemberWriter::WriteText(const std::string& text) {
    out_.WriteString(framework::EString(std::string_view(text)));
}

bool MemberWriter::Id(const char* what, SymbolResolver resolve, uint16_t& value) {
    if (!resolve) {
        int64_t n = 0;
        if (!Number(what, 0, 0xFFFF, n)) return false;
        value = static_cast<uint16_t>(n);
        return true;
    }
    // With a resolver a number is tried first, so a symbol can't hide one. This path leaves last_
    // unchanged, unlike the one through Number.
    const Token* t = Next(what);
    if (t == nullptr) return false;
    int64_t n = 0;
    if (!t->quoted && ParseInteger(t->text, 0, 0xFFFF, n)) {
        value = static_cast<uint16_t>(n);
        return true;
    }
    if (!t->quoted && resolve(t->text, value)) return true;
    return FailAt(*t, std::string("field '") + what + "': expected a number from 0 to 65535 " +
                          "or a known name, got '" + t->text + "'");
}

void MemberWriter::U16(const char* what, SymbolResolver resolve) {
    uint16_t v = 0;
    if (Id(what, resolve, v)) out_.WriteU16(v);
}

void MemberWriter::NamedPart(uint16_t classId) {
    NamedPart(classId, nullptr);
}

// Reads and checks ID, name and alternate name before writing anything, so an error here leaves no
// partial object in the archive.
void MemberWriter::NamedPart(uint16_t classId, SymbolResolver resolve) {
    uint16_t id = 0;
    if (!Id("ID", resolve, id)) return;
    const Token* name = Next("name");
    if (name == nullptr) return;
    if (!CheckString(*name, "name")) return;
    std::string alternate;
    bool seen = false;
    for (size_t i = 0; i < options_.size(); ++i) {
        if (options_[i]->key != "alt") continue;
        if (seen) {
            FailAt(*options_[i], "option 'alt' given twice");
            return;
        }
        seen = true;
        if (!CheckString(*options_[i], "alt")) return;
        alternate = options_[i]->text;
        // Marked as used so that Finish does not report it as unknown; an option no call has
        // claimed is an error there.
        optionUsed_[i] = true;
    }
    // Kept for the uniqueness checks on the finished member and as the parent ID of nested ones,
    // so a serialiser must call NamedPart before NestedList.
    id_ = static_cast<uint16_t>(id);
    name_ = name->text;
    out_.WriteU16(classId);
    out_.WriteU16(id_);
    WriteText(name_);
    WriteText(alternate);
}

// Leaves id_ and name_ alone, so a nested name does not replace the identity of the member that
// contains it.
void MemberWriter::NameOnly(uint16_t classId, const char* what) {
    const Token* t = Next(what);
    if (t == nullptr) return;
    if (!CheckString(*t, what)) return;
    out_.WriteU16(classId);
    out_.WriteU16(0);
    WriteText(t->text);
    WriteText("");
}

void MemberWriter::U16(const char* what) {
    int64_t v = 0;
    if (Number(what, 0, 0xFFFF, v)) out_.WriteU16(static_cast<uint16_t>(v));
}

void MemberWriter::I32(const char* what) {
    int64_t v = 0;
    if (Number(what, INT32_MIN, INT32_MAX, v)) out_.WriteI32(static_cast<int32_t>(v));
}

void MemberWriter::Bool16(const char* what) {
    int64_t v = 0;
    if (Number(what, 0, 1, v)) out_.WriteBool(v != 0);
}

void MemberWriter::F32(const char* what) {
    const Token* t = Next(what);
    if (t == nullptr) return;
    float v = 0;
    if (t->quoted || !ParseFloat(t->text, v)) {
        FailAt(*t, std::string("field '") + what + "': expected a number, got '" + t->text + "'");
        return;
    }
    out_.WriteFloat(v);
}

void MemberWriter::String(const char* what) {
    const Token* t = Next(what);
    if (t == nullptr) return;
    if (CheckString(*t, what)) WriteText(t->text);
}

void MemberWriter::WriteU16(uint16_t v) {
    // The other typed calls stop when Next returns null; this one reads no field and has to test
    // for failure itself.
    if (!failed_) out_.WriteU16(v);
}

namespace {

const MemberClass* NestedClass(const SourceLine& line,
                               std::initializer_list<const MemberClass*> classes) {
    const Token& head = line.tokens.front();
    if (head.kind != Token::Kind::Word) return nullptr;
    for (const MemberClass* c : classes)
        if (head.text == c->keyword) return c;
    return nullptr;
}

} // namespace

void MemberWriter::NestedList(uint16_t listClassId,
                              std::initializer_list<const MemberClass*> classes) {
    framework::MemoryArchive members;
    int count = 0;
    while (cursor_ != nullptr && cursor_->next < cursor_->lines->size()) {
        const SourceLine& line = (*cursor_->lines)[cursor_->next];
        const MemberClass* cls = NestedClass(line, classes);
        if (cls == nullptr) break;
        ++cursor_->next;
        MemberWriter nested(*cls, line, members, diag_, cursor_);
        nested.parentId_ = id_;
        cls->write(nested);
        if (!nested.Finish()) failed_ = true; // reported by the nested member
        ++count;
    }
    if (count > 0xFFFF) Fail("more than 65535 nested members");
    if (failed_) return;
    out_.WriteU16(listClassId);
    out_.WriteU16(static_cast<uint16_t>(count));
    out_.WriteBytes(members.Bytes().data(), static_cast<int>(members.Bytes().size()));
}

bool MemberWriter::Finish() {
    // Surplus fields are checked only on a sound member, since after an error the rest is simply
    // unread. With three fields and two read, the third is reported.
    if (!failed_ && next_ < fields_.size())
        FailAt(*fields_[next_], "unexpected field '" + fields_[next_]->text + "'");
    for (size_t i = 0; !failed_ && i < options_.size(); ++i)
        if (!optionUsed_[i]) FailAt(*options_[i], "unknown option '" + options_[i]->key + "'");
    if (ownError_)
        diag_.Error(line_, std::string("expected: ") + class_.keyword + " " + class_.usage);
    return !failed_;
}

} // namespace resbuild

// MemberWriter: reads the fields of one member line in order and writes each
// in its stored form, so that a member class's serialiser is a short list of
// typed field calls.
//
// The first error is reported (with the line number and the field's name) and
// ends the member: later calls do nothing and Finish returns false.
#pragma once

#include "framework/Forward.h"
#include "tools/resbuild/Diagnostics.h"
#include "tools/resbuild/SourceLexer.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace resbuild {

struct MemberClass;

// The lines of a source and the index of the first line not yet consumed;
// a member with nested members consumes the lines that follow it.
struct LineCursor {
    const std::vector<SourceLine>* lines = nullptr;
    size_t next = 0;
};

class MemberWriter {
public:
    // `line` is a member line of class `cls` (its first token). `cursor`,
    // when given, stands after `line` and supplies nested member lines.
    MemberWriter(const MemberClass& cls, const SourceLine& line, framework::Archive& out,
                 Diagnostics& diag, LineCursor* cursor = nullptr);

    // The common NamedObject part: class id, then ID and primary name from
    // the next two fields; the alternate name comes from the option alt=
    // (empty without it).
    void NamedPart(uint16_t classId);
    // A nested NamedObject that carries only a name: class id, ID 0, the
    // name from the next field, empty alternate name.
    void NameOnly(uint16_t classId, const char* what);
    // Resolves a symbolic ID (a named constant) to its value.
    using SymbolResolver = bool (*)(std::string_view name, uint16_t& id);
    // NamedPart whose ID may be a number or a symbol the resolver knows.
    void NamedPart(uint16_t classId, SymbolResolver resolve);
    // An unsigned 16-bit number or a symbol the resolver knows.
    void U16(const char* what, SymbolResolver resolve);

    void U16(const char* what);    // unsigned 16-bit number (decimal or 0x hex)
    void I32(const char* what);    // signed 32-bit number
    void F32(const char* what);    // single-precision number
    void Bool16(const char* what); // 0 or 1, stored as u16
    void String(const char* what); // quoted string, stored form

    // Writes raw values computed by the serialiser.
    void WriteU16(uint16_t v);

    // Nested members in list form (u16 list class id, u16 count, members):
    // the lines that follow this member and start with the keyword of one
    // of `classes`, up to the first line that does not.
    void NestedList(uint16_t listClassId, std::initializer_list<const MemberClass*> classes);

    // Positional fields not yet read.
    int Remaining() const { return static_cast<int>(fields_.size() - next_); }
    // Reports an error about the member as a whole.
    void Fail(const std::string& message);
    // Reports surplus fields and unused options, and after an error in this
    // member's own fields the fields its class expects; true if sound.
    bool Finish();

    bool Failed() const { return failed_; }
    // ID and primary name read by NamedPart.
    uint16_t Id() const { return id_; }
    const std::string& Name() const { return name_; }
    int Line() const { return line_; }
    // The ID of the member whose nested list this member belongs to.
    uint16_t ParentId() const { return parentId_; }
    // The value of the last numeric field read.
    int64_t LastNumber() const { return last_; }

private:
    const Token* Next(const char* what);
    bool FailAt(const Token& token, const std::string& message);
    bool Number(const char* what, int64_t low, int64_t high, int64_t& value);
    bool Id(const char* what, SymbolResolver resolve, uint16_t& value);
    bool CheckString(const Token& token, const char* what);
    void WriteText(const std::string& text);

    const MemberClass& class_;
    framework::Archive& out_;
    Diagnostics& diag_;
    LineCursor* cursor_;
    std::string keyword_;
    int line_;
    std::vector<const Token*> fields_;
    std::vector<const Token*> options_;
    std::vector<bool> optionUsed_;
    size_t next_ = 0;
    bool failed_ = false;
    bool ownError_ = false; // failed in this member's fields, not a nested one
    uint16_t id_ = 0;
    uint16_t parentId_ = 0;
    int64_t last_ = 0;
    std::string name_;
};

// Parses a whole word as an integer: optional '-', then decimal digits or
// 0x and hexadecimal digits. False when malformed or outside [low, high].
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value);
// Parses a whole word as a finite single-precision number (nearest value).
bool ParseFloat(const std::string& text, float& value);

} // namespace resbuild

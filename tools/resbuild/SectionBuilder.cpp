#include "tools/resbuild/SectionBuilder.h"

#include "tools/resbuild/MemberClass.h"
#include "tools/resbuild/SectionTable.h"
#include "tools/resbuild/SourceLexer.h"

#include "framework/MemoryArchive.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace resbuild {
namespace {

// Goes through unsigned char because toupper is undefined for negative values, which a plain char
// may hold. The result serves only as a comparison key; the stored name keeps its case.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Collects the members of one section and checks what its indexes need.
class SectionAssembler {
public:
    SectionAssembler(Diagnostics& diag, Section& section) : diag_(diag), section_(section) {}

    // Takes the line at the cursor (and a member's nested lines after it).
    void Line(LineCursor& cursor) {
        // The cursor moves on before the line is handled, so a member finds its nested lines right
        // at the cursor.
        const SourceLine& line = (*cursor.lines)[cursor.next++];
        const std::string& word = line.tokens.front().text;
        if (line.tokens.front().kind == Token::Kind::Word && !word.empty() && word[0] == '@')
            Directive(line);
        else
            Member(line, cursor);
    }

    bool Finish(int lastLine) {
        if (kind_ == nullptr) {
            if (!sawSection_) diag_.Error(lastLine, "no @section directive");
            return false;
        }
        if (countLine_ > 0 && expected_ != section_.members)
            diag_.Error(countLine_, "@count " + std::to_string(expected_) +
                                        " but the section has " + std::to_string(section_.members) +
                                        " members");
        if (section_.members > 0xFFFF) diag_.Error(lastLine, "more than 65535 members");
        if (diag_.ErrorCount() > 0) return false;
        framework::MemoryArchive list;
        list.WriteU16(kind_->listClassId);
        list.WriteU16(static_cast<uint16_t>(section_.members));
        list.WriteBytes(body_.Bytes().data(), static_cast<int>(body_.Bytes().size()));
        section_.data = list.Bytes();
        return true;
    }

private:
    void Directive(const SourceLine& line) {
        const std::string& word = line.tokens.front().text;
        // Section and count must be settled before members are taken, since each member is checked
        // against the chosen section.
        if (section_.members > 0) return diag_.Error(line.line, word + " after the first member");
        if (word == "@section") {
            // Set even if the name turns out to be wrong: that error is reported once, and the
            // members after it do not each complain about a missing section.
            sawSection_ = true;
            return SectionName(line);
        }
        if (word == "@count") return Count(line);
        diag_.Error(line.line, "unknown directive " + word);
    }

    void SectionName(const SourceLine& line) {
        if (line.tokens.size() != 2 || line.tokens[1].kind != Token::Kind::String)
            return diag_.Error(line.line, "@section needs one quoted section name");
        if (kind_ != nullptr) return diag_.Error(line.line, "second @section directive");
        const int order = SectionOrder(line.tokens[1].text);
        if (order < 0)
            return diag_.Error(line.line, "unknown section \"" + line.tokens[1].text + "\"");
        kind_ = &SectionAt(order);
        section_.name = kind_->name;
        section_.order = order;
    }

    void Count(const SourceLine& line) {
        // Does not look at the section, so @count may stand before or after @section.
        int64_t n = 0;
        if (line.tokens.size() != 2 || line.tokens[1].kind != Token::Kind::Word ||
            !ParseInteger(line.tokens[1].text, 0, 0xFFFF, n))
            return diag_.Error(line.line, "@count needs one number from 0 to 65535");
        if (countLine_ > 0) return diag_.Error(line.line, "second @count directive");
        expected_ = static_cast<int>(n);
        countLine_ = line.line;
    }

    void Member(const SourceLine& line, LineCursor& cursor) {
        const Token& head = line.tokens.front();
        if (kind_ == nullptr) {
            // Reported once: without a section nothing else can be checked.
            if (!sawSection_) diag_.Error(line.line, "member before the @section directive");
            sawSection_ = true;
            return;
        }
        const MemberClass* cls =
            head.kind == Token::Kind::Word ? FindMemberClass(head.text) : nullptr;
        if (cls == nullptr)
            return diag_.Error(line.line, "unknown member class '" + head.text + "'");
        if (!SectionAllows(*kind_, cls->classId))
            return diag_.Error(line.line, head.text + " members do not belong in section \"" +
                                              kind_->name + "\"");
        framework::MemoryArchive member;
        MemberWriter writer(*cls, line, member, diag_, &cursor);
        cls->write(writer);
        if (!writer.Finish()) return;
        CheckUnique(writer);
        body_.WriteBytes(member.Bytes().data(), static_cast<int>(member.Bytes().size()));
        ++section_.members;
    }

    // Lists compare names without regard to case.
    void CheckUnique(const MemberWriter& m) {
        // Bit 2 of the flags asks for unique IDs and bit 1 for unique names; a section may ask for
        // both, either or neither.
        if ((kind_->indexFlags & 2) != 0) {
            const auto [it, fresh] = ids_.emplace(m.Id(), m.Line());
            if (!fresh)
                diag_.Error(m.Line(), "ID " + std::to_string(m.Id()) + " already used on line " +
                                          std::to_string(it->second));
        }
        if ((kind_->indexFlags & 1) != 0) {
            // Folded to upper case, so "Air" and "AIR" clash.
            const auto [it, fresh] = names_.emplace(Upper(m.Name()), m.Line());
            if (!fresh)
                diag_.Error(m.Line(), "name \"" + m.Name() + "\" already used on line " +
                                          std::to_string(it->second));
        }
    }

    Diagnostics& diag_;
    Section& section_;
    const SectionKind* kind_ = nullptr;
    bool sawSection_ = false;
    int expected_ = 0;
    int countLine_ = 0;
    framework::MemoryArchive body_;
    std::map<uint16_t, int> ids_;
    std::map<std::string, int> names_;
};

} // namespace

bool BuildSection(std::string_view text, Diagnostics& diag, Section& section) {
    // Must live until the assembler is done, as the writers point into its tokens.
    std::vector<SourceLine> lines;
    LexSource(text, diag, lines);
    SectionAssembler assembler(diag, section);
    LineCursor cursor{&lines, 0};
    // Each call consumes at least one line, so the loop ends; a member with nested lines consumes
    // several.
    while (cursor.next < lines.size())
        assembler.Line(cursor);
    // Used only when the source yields no lines, to give the missing @section a position: the
    // newlines plus one, so 1 for an empty text.
    const int lastLine = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    return assembler.Finish(lines.empty() ? lastLine : lines.back().line);
}

} // namespace resbuild

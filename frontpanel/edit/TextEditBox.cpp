#include "frontpanel/edit/TextEditBox.h"

#include "framework/Format.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace frontpanel {

namespace edit {

TextEditBox::TextEditBox(const framework::EString& text, const framework::EString& label,
                         int maxLength)
    : text_(text), label_(label.IsEmpty() ? framework::EString() : label + ":"),
      maxLength_(maxLength < 0 ? 0 : maxLength) {
    SetClassId(kClassId);
}

// The 2 is for the brackets around the cursor: the label "Rate:" leaves 28 - 5 - 2 = 21
// characters. The minimum of 1 keeps the cursor visible beside a long label.
int TextEditBox::visibleWidth() const {
    const int w = kLineWidth - label_.Length() - 2;
    return w < 1 ? 1 : w;
}

void TextEditBox::adjustWindow() {
    const int width = visibleWidth();
    if (cursor_ < start_) {
        start_ = cursor_;
        return;
    }
    // A cursor on a character needs a cell in the window; past the end it needs none. With width
    // 10 and 20 characters, cursor 12 moves start_ from 0 to 3, and cursor 20 then moves it to 10.
    const int e = cursor_ < text_.Length() ? 1 : 0;
    if (cursor_ > start_ + width - e) start_ = cursor_ + e - width;
}

framework::EString TextEditBox::Describe(uint32_t) const {
    const int width = visibleWidth();
    framework::EString out = label_;
    const int end = start_ + width < text_.Length() ? start_ + width : text_.Length();
    for (int i = start_; i < end; ++i) {
        if (i == cursor_) {
            out += '[';
            out += text_.CharAt(i);
            out += ']';
        } else {
            out += text_.CharAt(i);
        }
    }
    if (cursor_ >= text_.Length()) out += "[]";
    return out + Suffix();
}

// The place after the last character is reached only when a character may be added there: "abc"
// with maxLength_ 3 stops at cursor 2.
bool TextEditBox::canMoveRight() const {
    return cursor_ < text_.Length() - 1 || (cursor_ < text_.Length() && canInsert());
}

bool TextEditBox::canInsert() const {
    return insertAllowed_ && (maxLength_ == 0 || text_.Length() < maxLength_);
}

void TextEditBox::insertChar() {
    text_.InsertChars(cursor_, defaultChar(), 1);
}

void TextEditBox::SetCharAtCursor(char c) {
    text_.Delete(cursor_, 1);
    text_.InsertChars(cursor_, c, 1);
}

void TextEditBox::cycleChar() {
    const auto c = static_cast<unsigned char>(CharAtCursor());
    SetCharAtCursor(c >= 32 && c <= 125 ? static_cast<char>(c + 1) : ' ');
}

CharsetEditBox::CharsetEditBox(const framework::EString& text, const framework::EString& label,
                               int maxLength, const framework::EString& charset)
    : TextEditBox(text, label, maxLength), charset_(charset) {
    SetClassId(kClassId);
    charset_.SetCaseSensitive(true);
}

char CharsetEditBox::defaultChar() const {
    return charset_.IsEmpty() ? ' ' : charset_.CharAt(0);
}

void CharsetEditBox::cycleChar() {
    if (charset_.IsEmpty()) return TextEditBox::cycleChar();
    const int at = charset_.FindChar(0, CharAtCursor());
    SetCharAtCursor(at < 0 || at + 1 >= charset_.Length() ? charset_.CharAt(0)
                                                          : charset_.CharAt(at + 1));
}

FloatEditBox::FloatEditBox(const framework::EString& text, const framework::EString& label,
                           int maxLength, const framework::EString& unit, float low, float high)
    : CharsetEditBox(text, label, maxLength, framework::EString("0123456789.+-")),
      unit_(unit.IsEmpty() ? framework::EString() : " " + unit), low_(low), high_(high) {
    SetClassId(kClassId);
}

void FloatEditBox::ChooseCharset(const char* first, const char* rest) {
    charset_ = cursor_ == 0 ? first : rest;
    charset_.SetCaseSensitive(true);
}

// A sign only first, and one decimal point.
void FloatEditBox::adjustWindow() {
    TextEditBox::adjustWindow();
    const int point = text_.FindChar(0, '.');
    if (point < 0 || point == cursor_)
        ChooseCharset("0123456789.+-", "0123456789.");
    else
        ChooseCharset("0123456789+-", "0123456789");
}

// Describe and the scrolling call this override, which keeps room for the unit after the text.
int FloatEditBox::visibleWidth() const {
    const int w = TextEditBox::visibleWidth() - unit_.Length();
    return w < 1 ? 1 : w;
}

bool FloatEditBox::canInsert() const {
    if (!TextEditBox::canInsert()) return false;
    // A new character goes in before the one at the cursor, so inserting at a sign would push the
    // sign off the first position.
    const char c = cursor_ < text_.Length() ? text_.CharAt(cursor_) : '\0';
    return c != '+' && c != '-';
}

bool FloatEditBox::canAccept() const {
    if (text_.IsEmpty()) return false;
    char* end = nullptr;
    const float v = std::strtof(text_.c_str(), &end);
    // The whole text must convert: a lone "-" yields nothing and "1-" stops early, so both are
    // refused.
    if (end == text_.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    return v >= low_ && v <= high_;
}

IntegerEditBox::IntegerEditBox(const framework::EString& text, const framework::EString& label,
                               int maxLength, const framework::EString& unit, int32_t low,
                               int32_t high)
    : FloatEditBox(text, label, maxLength, unit, static_cast<float>(low), static_cast<float>(high)),
      low_(low), high_(high) {
    SetClassId(kClassId);
}

void IntegerEditBox::adjustWindow() {
    TextEditBox::adjustWindow();
    ChooseCharset("0123456789+-", "0123456789");
}

bool IntegerEditBox::ParseInteger(const framework::EString& text, int32_t& value) {
    if (text.IsEmpty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool IntegerEditBox::canAccept() const {
    int32_t v = 0;
    return ParseInteger(text_, v) && v >= low_ && v <= high_;
}

} // namespace edit

} // namespace frontpanel

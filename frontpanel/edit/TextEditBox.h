// The character editors: a text with a cursor edited by soft keys (move,
// insert, delete, cycle the character under the cursor), and its variants
// with an allowed character set, a floating-point and an integer value.
#pragma once

#include "framework/RootObject.h"

#include <cstdint>

namespace frontpanel {

namespace edit {

class TextEditBox : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 56667;
    static constexpr int kLineWidth = 28;

    // `label` is shown followed by ":" (nothing when empty).
    TextEditBox(const framework::EString& text, const framework::EString& label, int maxLength);

    // The label and the window of the text, the cursor character in [ ].
    framework::EString Describe(uint32_t flags) const override;

    virtual void adjustWindow();
    virtual int visibleWidth() const;
    virtual bool canMoveLeft() const { return cursor_ > 0; }
    virtual void moveLeft() { --cursor_; }
    virtual bool canMoveRight() const;
    virtual void moveRight() { ++cursor_; }
    virtual bool canInsert() const;
    virtual void insertChar();
    virtual char defaultChar() const { return ' '; }
    virtual bool canDelete() const { return insertAllowed_ && cursor_ < text_.Length(); }
    virtual void deleteChar() { text_.Delete(cursor_, 1); }
    virtual bool canCycle() const { return cursor_ < text_.Length(); }
    virtual void cycleChar();
    virtual bool canAccept() const { return text_.Length() > 0; }

    const framework::EString& Text() const { return text_; }
    int Cursor() const { return cursor_; }
    int WindowStart() const { return start_; }
    void SetInsertAllowed(bool on) { insertAllowed_ = on; }

protected:
    virtual framework::EString Suffix() const { return framework::EString(); }
    char CharAtCursor() const { return text_.CharAt(cursor_); }
    void SetCharAtCursor(char c);

    framework::EString text_;
    framework::EString label_;
    int maxLength_;
    int start_ = 0;
    int cursor_ = 0;
    bool insertAllowed_ = true;
};

class CharsetEditBox : public TextEditBox {
public:
    static constexpr uint16_t kClassId = 10812;
    CharsetEditBox(const framework::EString& text, const framework::EString& label, int maxLength,
                   const framework::EString& charset);
    char defaultChar() const override;
    void cycleChar() override;

protected:
    framework::EString charset_;
};

class FloatEditBox : public CharsetEditBox {
public:
    static constexpr uint16_t kClassId = 35435;
    FloatEditBox(const framework::EString& text, const framework::EString& label, int maxLength,
                 const framework::EString& unit, float low, float high);
    void adjustWindow() override;
    int visibleWidth() const override;
    bool canInsert() const override;
    bool canAccept() const override;

protected:
    framework::EString Suffix() const override { return unit_; }
    // The sets for the sign position and the others.
    void ChooseCharset(const char* first, const char* rest);
    framework::EString unit_;

private:
    float low_;
    float high_;
};

class IntegerEditBox : public FloatEditBox {
public:
    static constexpr uint16_t kClassId = 17660;
    IntegerEditBox(const framework::EString& text, const framework::EString& label, int maxLength,
                   const framework::EString& unit, int32_t low, int32_t high);
    void adjustWindow() override;
    bool canAccept() const override;
    // The text as an integer; false when it is not one (or out of range).
    static bool ParseInteger(const framework::EString& text, int32_t& value);

private:
    int32_t low_;
    int32_t high_;
};

} // namespace edit

} // namespace frontpanel

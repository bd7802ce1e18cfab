// The framework's formatter: printf-like directives plus %S (EString),
// %T (text string by ID and name-choice flags), %b (boolean) and the
// centring flag '^'. Arguments are typed values; each directive takes the
// next one (%T and '*' widths take integers).
#pragma once

#include "framework/EString.h"

#include <cstdint>
#include <initializer_list>

namespace framework {

// One formatter argument. Integers, floats, booleans, characters, C strings
// and EStrings convert implicitly; a conversion reads the argument the way
// its directive asks (a float given to %x prints its 32-bit pattern).
class FormatArg {
public:
    enum class Kind : uint8_t { Int, UInt, Float, Bool, Char, CStr, Str, Ptr };

    FormatArg(int v) : kind_(Kind::Int) { u_.i = v; }
    FormatArg(long v) : kind_(Kind::Int) { u_.i = static_cast<int32_t>(v); }
    FormatArg(long long v) : kind_(Kind::Int) { u_.i = static_cast<int32_t>(v); }
    FormatArg(unsigned v) : kind_(Kind::UInt) { u_.u = v; }
    FormatArg(unsigned long v) : kind_(Kind::UInt) { u_.u = static_cast<uint32_t>(v); }
    FormatArg(unsigned long long v) : kind_(Kind::UInt) { u_.u = static_cast<uint32_t>(v); }
    FormatArg(short v) : FormatArg(static_cast<int>(v)) {}
    FormatArg(unsigned short v) : FormatArg(static_cast<unsigned>(v)) {}
    FormatArg(unsigned char v) : FormatArg(static_cast<unsigned>(v)) {}
    FormatArg(float v) : kind_(Kind::Float) { u_.f = v; }
    FormatArg(double v) : kind_(Kind::Float) { u_.f = static_cast<float>(v); }
    FormatArg(bool v) : kind_(Kind::Bool) { u_.u = v ? 1u : 0u; }
    FormatArg(char v) : kind_(Kind::Char) { u_.u = static_cast<unsigned char>(v); }
    FormatArg(const char* v) : kind_(Kind::CStr) { u_.s = v; }
    FormatArg(const EString& v) : kind_(Kind::Str) { u_.e = &v; }
    FormatArg(const EString* v) : kind_(Kind::Str) { u_.e = v; }
    FormatArg(const void* v) : kind_(Kind::Ptr) { u_.p = v; }

    Kind GetKind() const { return kind_; }
    int32_t AsInt() const;      // the 32-bit slot as signed
    uint32_t AsUInt() const;    // the 32-bit slot as unsigned
    float AsFloat() const;      // a float, or the slot's bits read as a float
    const char* AsCStr() const; // null unless a C string
    const EString* AsStr() const;

private:
    Kind kind_;
    union {
        int32_t i;
        uint32_t u;
        float f;
        const char* s;
        const EString* e;
        const void* p;
    } u_;
};

// Replaces target with the formatted text. An unknown conversion leaves the
// target unchanged. Returns false in that case.
bool FormatArgs(EString& target, const char* format, const FormatArg* args, int count);

template <typename... A> bool Format(EString& target, const char* format, const A&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatArgs(target, format, list, static_cast<int>(sizeof...(A)));
}

// Convenience: returns the formatted text.
template <typename... A> EString FormatString(const char* format, const A&... args) {
    EString out;
    Format(out, format, args...);
    return out;
}

// As Format, with the format taken from the text string `textId` chosen by
// the name-choice flags.
bool FormatTextArgs(EString& target, uint16_t textId, uint32_t nameFlags, const FormatArg* args,
                    int count);
template <typename... A>
bool FormatText(EString& target, uint16_t textId, uint32_t nameFlags, const A&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatTextArgs(target, textId, nameFlags, list, static_cast<int>(sizeof...(A)));
}

// The %f conversion into `buffer`: at most bufferSize - 1 characters (the
// text is cut to fit) and a NUL. The full text needs at most
// max(width, |binary exponent| / 3 + precision + 3) characters, which is at
// most max(width, 45 + precision). NaN and infinities print as X's.
// Returns the number of characters written.
int FloatToText(char* buffer, int bufferSize, float value, int width, int precision);
EString FloatToText(float value, int width, int precision);
float TextToFloat(const char* text);

bool IsBinaryText(const char* text);
uint32_t ParseBinary(const char* text, bool mostSignificantFirst);
EString FormatBinary(uint32_t value, int minimumDigits, bool mostSignificantFirst);

// "%d.%d.%d bld %d" of 7, 0, 3, 84; and the host system's name.
EString VersionText();
EString OsNameText();

} // namespace framework

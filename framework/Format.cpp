// The framework's formatter and number/digit texts.
//
// Format makes two passes over the format: a size pass computing an upper
// bound of the output length by the directives' counting rules, and an output
// pass into a buffer of that size plus one, which is then assigned to the
// target. The output pass never writes beyond the bound, whatever the
// arguments do between the passes (a text table changing under %T).
//
// Arguments are typed (FormatArg); every directive consumes one argument,
// %T two (ID, name-choice flags) and each '*' one. A conversion reads its
// argument the way the 32-bit slot of the original would have been read:
// %d of a float prints its bit pattern, %f of an integer reads the integer's
// bits as a float. Missing arguments read as 0 or as an empty text.
#include "framework/Format.h"

#include "framework/TextLookup.h"

#include <cmath>
#include <cstring>
#include <memory>

// ---------------------------------------------------------------------------
// FormatArg

namespace framework {

int32_t FormatArg::AsInt() const {
    return static_cast<int32_t>(AsUInt());
}

uint32_t FormatArg::AsUInt() const {
    switch (kind_) {
    case Kind::Int:
        return static_cast<uint32_t>(u_.i);
    case Kind::UInt:
    case Kind::Bool:
    case Kind::Char:
        return u_.u;
    case Kind::Float: {
        uint32_t bits;
        std::memcpy(&bits, &u_.f, sizeof bits);
        return bits;
    }
    case Kind::CStr:
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(u_.s));
    case Kind::Str:
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(u_.e));
    case Kind::Ptr:
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(u_.p));
    }
    return 0;
}

float FormatArg::AsFloat() const {
    if (kind_ == Kind::Float) return u_.f;
    const uint32_t bits = AsUInt();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

const char* FormatArg::AsCStr() const {
    return kind_ == Kind::CStr ? u_.s : nullptr;
}

const EString* FormatArg::AsStr() const {
    return kind_ == Kind::Str ? u_.e : nullptr;
}

namespace {

// Widths and precisions are capped so that a hostile format or argument
// cannot ask for an absurd allocation.
constexpr int kMaxField = 0xFFFF;
// Default %f precision when the directive gives none (as in C).
constexpr int kDefaultPrecision = 6;
// Outputs up to this size are built on the stack; the target's own buffer
// is then the only allocation.
constexpr size_t kStackBuffer = 1024;

struct ArgCursor {
    const FormatArg* args;
    int count;
    int next = 0;
    // The next argument; a missing one reads as 0 (or as an empty text).
    FormatArg Take() {
        if (args != nullptr && next < count) return args[next++];
        ++next;
        return FormatArg(0);
    }
};

struct Directive {
    bool left = false;
    bool centre = false;
    bool alt = false;
    bool zero = false;
    int width = -1;     // -1: none (a width below 1 counts as none)
    int precision = -1; // -1: none
    char conv = 0;
};

int ClampField(long long v) {
    return v > kMaxField ? kMaxField : static_cast<int>(v);
}

// Parses a directive; `p` points just after '%'. Consumes the arguments of
// '*' widths and precisions. Returns the position after the conversion
// character (or at the terminating NUL, conv = 0).
const char* ParseDirective(const char* p, ArgCursor& args, Directive& d) {
    if (*p == '-') {
        d.left = true;
        ++p;
    }
    if (*p == '^') {
        d.centre = true;
        ++p;
    }
    if (*p == '#') {
        d.alt = true;
        ++p;
    }
    if (*p == '0') {
        d.zero = true;
        ++p;
    }
    if (*p == '*') {
        const int w = args.Take().AsInt();
        d.width = w >= 1 ? ClampField(w) : -1;
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        long long w = 0;
        while (*p >= '0' && *p <= '9') {
            if (w <= kMaxField) w = w * 10 + (*p - '0');
            ++p;
        }
        d.width = w >= 1 ? ClampField(w) : -1;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            const int v = args.Take().AsInt();
            d.precision = v >= 0 ? ClampField(v) : -1; // negative: as if none
            ++p;
        } else {
            long long v = 0;
            while (*p >= '0' && *p <= '9') {
                if (v <= kMaxField) v = v * 10 + (*p - '0');
                ++p;
            }
            d.precision = ClampField(v);
        }
    }
    if (*p == 'l') ++p;
    d.conv = *p;
    if (*p != 0) ++p;
    return p;
}

// The text of an %S or %s argument (lenient: %S also takes a C string and
// %s an EString; any other kind, or a null pointer, is empty).
struct TextRef {
    const char* text = "";
    int length = 0;
};

TextRef TextOf(const FormatArg& a) {
    TextRef r;
    if (const EString* e = a.AsStr()) {
        r.text = e->c_str();
        r.length = e->Length();
    } else if (const char* s = a.AsCStr()) {
        r.text = s;
        r.length = static_cast<int>(std::strlen(s));
    }
    return r;
}

int FloatPrecision(const Directive& d) {
    return d.precision >= 0 ? d.precision : kDefaultPrecision;
}

// Bounded output buffer.
struct Out {
    char* buf;
    size_t cap;
    size_t len = 0;
    void Put(char c) {
        if (len < cap) buf[len++] = c;
    }
    void Put(const char* s, size_t n) {
        if (n > cap - len) n = cap - len;
        std::memcpy(buf + len, s, n);
        len += n;
    }
    void Pad(size_t n) {
        if (n > cap - len) n = cap - len;
        std::memset(buf + len, ' ', n);
        len += n;
    }
};

void Justify(Out& o, const char* text, int len, const Directive& d) {
    const int w = d.width;
    if (w <= 0) {
        o.Put(text, static_cast<size_t>(len));
        return;
    }
    if (len >= w) {
        o.Put(text, static_cast<size_t>(w));
        return;
    }
    const int space = w - len;
    if (d.left) {
        o.Put(text, static_cast<size_t>(len));
        o.Pad(static_cast<size_t>(space));
    } else if (d.centre) {
        o.Pad(static_cast<size_t>(space / 2));
        o.Put(text, static_cast<size_t>(len));
        o.Pad(static_cast<size_t>(space - space / 2));
    } else {
        o.Pad(static_cast<size_t>(space));
        o.Put(text, static_cast<size_t>(len));
    }
}

// Integer conversion with its digit budget. Writes at most 14
// characters into `text` and returns the count.
int IntegerText(const Directive& d, const FormatArg& a, char* text) {
    int n = d.width >= 1 ? (d.width < 12 ? d.width : 12) : 12;
    const bool zero = d.zero && d.width >= 1;
    const bool hex = d.conv == 'x' || d.conv == 'X';
    const bool prefix = d.alt && hex;
    bool negative = false;
    uint32_t mag;
    if (d.conv == 'd' || d.conv == 'i') {
        const int32_t v = a.AsInt();
        if (v < 0) {
            negative = true;
            mag = 0u - static_cast<uint32_t>(v);
            n -= 1;
        } else {
            mag = static_cast<uint32_t>(v);
        }
    } else {
        mag = a.AsUInt();
    }
    if (prefix) n -= 2;
    const char* digits = d.conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    char rev[12];
    int k = 0;
    if (n > 0) {
        // Constant divisors: a division by a run-time base costs more than
        // the rest of a directive.
        if (hex) {
            do {
                rev[k++] = digits[mag & 0xFu];
                mag >>= 4;
            } while (mag != 0 && k < n);
        } else {
            do {
                rev[k++] = static_cast<char>('0' + mag % 10u);
                mag /= 10u;
            } while (mag != 0 && k < n);
        }
        if (zero)
            while (k < n)
                rev[k++] = '0';
    }
    int len = 0;
    if (negative) text[len++] = '-';
    if (prefix) {
        text[len++] = '0';
        text[len++] = d.conv;
    }
    while (k > 0)
        text[len++] = rev[--k];
    return len;
}

// truncf for finite values without a library call: floats of magnitude
// 2^23 and above are already whole numbers.
inline float Truncf32(float x) {
    return (x < 8388608.0f && x > -8388608.0f) ? static_cast<float>(static_cast<int32_t>(x)) : x;
}

// The %f conversion into at most `room` characters (no terminator).
size_t FloatText(char* dst, size_t room, float value, int width, int precision) {
    size_t n = 0;
    auto put = [&](char c) {
        if (n < room) dst[n++] = c;
    };
    if (precision < 0) precision = 0;

    // 1. NaN (and, our choice, the infinities): X's.
    if (std::isnan(value) || std::isinf(value)) {
        const int count = width < 1 ? 4 : width;
        for (int i = 0; i < count && n < room; ++i)
            put('X');
        return n;
    }
    // 2. Sign, then the magnitude.
    const bool negative = value < 0.0f;
    float m = negative ? -value : value;
    // 3. Rounding term: 0.5 multiplied precision times by 0.1.
    float r = 0.5f;
    for (int i = 0; i < precision && r != 0.0f; ++i)
        r *= 0.1f;
    m += r;
    const float ip = Truncf32(m);
    float frac = m - ip;

    // 5. Integer digits, lowest first.
    char idig[48];
    int ni = 0;
    if (ip == 0.0f) {
        idig[ni++] = '0';
    } else {
        float x = ip;
        while (x != 0.0f && ni < static_cast<int>(sizeof idig)) {
            x *= 0.1f;
            const float t = Truncf32(x);
            // round(), half away from zero, of a value in [0, 10]
            const float v = (x - t) * 10.0f;
            const float vt = Truncf32(v);
            int dgt = static_cast<int>(vt) + ((v - vt) >= 0.5f ? 1 : 0);
            if (dgt < 0) dgt = 0;
            if (dgt > 9) dgt = 9;
            idig[ni++] = static_cast<char>('0' + dgt);
            x = t;
        }
    }
    // 6. Spaces up to the width, the sign, the digits.
    const long long total = (negative ? 1 : 0) + ni + (precision > 0 ? precision + 1LL : 0LL);
    for (long long i = total; i < width && n < room; ++i)
        put(' ');
    if (negative) put('-');
    while (ni > 0)
        put(idig[--ni]);
    // 4. Fraction digits after a '.'.
    if (precision > 0) {
        put('.');
        for (int i = 0; i < precision && n < room; ++i) {
            frac *= 10.0f;
            const float t = Truncf32(frac);
            int dgt = static_cast<int>(t);
            if (dgt < 0) dgt = 0;
            if (dgt > 9) dgt = 9;
            put(static_cast<char>('0' + dgt));
            frac -= t;
        }
    }
    return n;
}

// Size-pass bound of %f.
size_t FloatBound(const Directive& d, const FormatArg& a) {
    const int p = FloatPrecision(d);
    const int e = static_cast<int>((a.AsUInt() >> 23) & 0xFF) - 127;
    const long long first = (d.width > 0 ? d.width : 0) + (p > 0 ? p + 1LL : 0LL);
    const long long second = (e < 0 ? -e : e) / 3 + p + 3LL;
    return static_cast<size_t>(first > second ? first : second);
}

// Size pass. Returns false at an unknown conversion.
bool sizePass(const char* format, ArgCursor args, size_t& size) {
    size = 0;
    for (const char* p = format; *p != 0;) {
        if (*p != '%') {
            const char* q = p;
            while (*q != 0 && *q != '%')
                ++q;
            size += static_cast<size_t>(q - p);
            p = q;
            continue;
        }
        Directive d;
        p = ParseDirective(p + 1, args, d);
        const size_t w = d.width > 0 ? static_cast<size_t>(d.width) : 0;
        switch (d.conv) {
        case '%':
            size += 1;
            break;
        case 'S':
        case 's': {
            const TextRef t = TextOf(args.Take());
            size += w ? w : static_cast<size_t>(t.length);
            break;
        }
        case 'T': {
            const uint32_t id = args.Take().AsUInt();
            const uint32_t flags = args.Take().AsUInt();
            size +=
                w ? w : static_cast<size_t>(LookupText(static_cast<uint16_t>(id), flags).Length());
            break;
        }
        case 'b':
            args.Take();
            size += w ? w : 5;
            break;
        case 'c':
            args.Take();
            size += 1;
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            args.Take();
            size += w ? w : 12;
            break;
        case 'f':
            size += FloatBound(d, args.Take());
            break;
        default:
            return false;
        }
        if (d.alt) size += 2;
    }
    return true;
}

// Output pass into `o`.
void OutputPass(const char* format, ArgCursor args, Out& o) {
    for (const char* p = format; *p != 0;) {
        if (*p != '%') {
            o.Put(*p++);
            continue;
        }
        Directive d;
        p = ParseDirective(p + 1, args, d);
        switch (d.conv) {
        case '%':
            o.Put('%');
            break;
        case 'S':
        case 's': {
            const TextRef t = TextOf(args.Take());
            Justify(o, t.text, t.length, d);
            break;
        }
        case 'T': {
            const uint32_t id = args.Take().AsUInt();
            const uint32_t flags = args.Take().AsUInt();
            const EString t = LookupText(static_cast<uint16_t>(id), flags);
            Justify(o, t.c_str(), t.Length(), d);
            break;
        }
        case 'b': {
            const bool v = (args.Take().AsUInt() & 0xFFu) != 0;
            Justify(o, v ? "true" : "false", v ? 4 : 5, d);
            break;
        }
        case 'c':
            o.Put(static_cast<char>(args.Take().AsUInt() & 0xFFu));
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            char text[16];
            const int len = IntegerText(d, args.Take(), text);
            Justify(o, text, len, d);
            break;
        }
        case 'f': {
            const float v = args.Take().AsFloat();
            o.len += FloatText(o.buf + o.len, o.cap - o.len, v, d.width, FloatPrecision(d));
            break;
        }
        default:
            return; // the size pass has already refused it
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Format

bool FormatArgs(EString& target, const char* format, const FormatArg* args, int count) {
    if (format == nullptr) return false;
    if (count < 0) count = 0;
    size_t size = 0;
    if (!sizePass(format, ArgCursor{args, count}, size)) return false;

    char local[kStackBuffer];
    std::unique_ptr<char[]> heap;
    char* buffer = local;
    if (size + 1 > sizeof local) {
        heap.reset(new char[size + 1]);
        buffer = heap.get();
    }
    Out o{buffer, size};
    OutputPass(format, ArgCursor{args, count}, o);
    buffer[o.len] = 0;
    // Assigned as a text: an empty result clears the target, and a NUL
    // produced by %c ends the text.
    target = static_cast<const char*>(buffer);
    return true;
}

bool FormatTextArgs(EString& target, uint16_t textId, uint32_t nameFlags, const FormatArg* args,
                    int count) {
    const EString format = LookupText(textId, nameFlags);
    return FormatArgs(target, format.c_str(), args, count);
}

// ---------------------------------------------------------------------------
// Number texts

int FloatToText(char* buffer, int bufferSize, float value, int width, int precision) {
    if (buffer == nullptr || bufferSize <= 0) return 0;
    const size_t n =
        FloatText(buffer, static_cast<size_t>(bufferSize - 1), value, width, precision);
    buffer[n] = 0;
    return static_cast<int>(n);
}

EString FloatToText(float value, int width, int precision) {
    if (width > kMaxField) width = kMaxField;
    if (precision > kMaxField) precision = kMaxField;
    Directive d;
    d.width = width;
    d.precision = precision < 0 ? 0 : precision;
    const size_t bound = FloatBound(d, FormatArg(value)) + 1;
    char local[256];
    std::unique_ptr<char[]> heap;
    char* buffer = local;
    if (bound > sizeof local) {
        heap.reset(new char[bound]);
        buffer = heap.get();
    }
    const size_t n = FloatText(buffer, bound - 1, value, width, precision);
    return EString(buffer, static_cast<int>(n));
}

float TextToFloat(const char* text) {
    if (text == nullptr) return 0.0f;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    float v = 0.0f;
    while (*p >= '0' && *p <= '9') {
        v = v * 10.0f + static_cast<float>(*p - '0');
        ++p;
    }
    if (*p == '.') {
        const char* first = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        float f = 0.0f;
        for (const char* q = p; q > first;) {
            --q;
            f = (f + static_cast<float>(*q - '0')) * 0.1f;
        }
        v += f;
    }
    return negative ? -v : v;
}

// ---------------------------------------------------------------------------
// Binary-digit texts

bool IsBinaryText(const char* text) {
    if (text == nullptr) return true;
    for (const char* p = text; *p != 0; ++p)
        if (*p != '0' && *p != '1') return false;
    return true;
}

uint32_t ParseBinary(const char* text, bool mostSignificantFirst) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        ++p;
    uint32_t v = 0;
    for (int i = 0; *p == '0' || *p == '1'; ++p, ++i) {
        const uint32_t bit = *p == '1' ? 1u : 0u;
        if (mostSignificantFirst)
            v = (v << 1) | bit;
        else if (i < 32)
            v |= bit << i;
    }
    return v;
}

EString FormatBinary(uint32_t value, int minimumDigits, bool mostSignificantFirst) {
    // Zeros beyond 256 digits are not added.
    if (minimumDigits > 256) minimumDigits = 256;
    int digits = 1;
    for (uint32_t v = value >> 1; v != 0; v >>= 1)
        ++digits;
    if (minimumDigits > digits) digits = minimumDigits;
    char text[257];
    for (int i = 0; i < digits; ++i) {
        // bit i of the value (0 beyond bit 31)
        const char c = (i < 32 && ((value >> i) & 1u)) ? '1' : '0';
        text[mostSignificantFirst ? digits - 1 - i : i] = c;
    }
    return EString(text, digits);
}

// ---------------------------------------------------------------------------
// Version texts

EString VersionText() {
    return FormatString("%d.%d.%d bld %d", 7, 0, 3, 84);
}

// The name of the host operating system shown on the board line; this build
// runs on Linux.
EString OsNameText() {
    return EString("Linux");
}

} // namespace framework

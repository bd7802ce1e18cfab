/*
 * Turns a message's stored text into what is displayed or printed. The text doubles as a
 * printf-style format: Describe copies the formatter under the owner's lock and, after the
 * release, lets it put the live value into the text. NumberFormatter, TextFormatter and
 * MissingValueFormatter build such formatters as closures, which check kRemoteForm to choose
 * between the bare value and the full text. Print goes through Describe as well.
 */
#include "frontpanel/messages/DisplayMessage.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/TextOutput.h"
#include "frontpanel/messages/MessageDisplayManager.h"
#include "settings/ReplyPrefix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace frontpanel {

namespace messages {

DisplayMessage::DisplayMessage() {
    SetClassId(kClassId);
}

const framework::EString& DisplayMessage::FormatText(uint32_t flags) const {
    // An empty alternate text falls back to the primary one, so callers need not test for it. The
    // result refers to a member, which Describe copies while it holds the lock.
    if ((flags & framework::fmtflags::kAlternateName) && !alternateText_.IsEmpty())
        return alternateText_;
    return text_;
}

framework::EString DisplayMessage::Describe(uint32_t flags) const {
    // A copy taken under the owner's lock: the formatter and the texts may
    // be replaced by another task while this one formats.
    Formatter formatter;
    framework::EString format;
    {
        // A message without an owner has no lock to take.
        framework::AMXSemaphore* lock = owner_ ? &owner_->Lock() : nullptr;
        if (lock) lock->Acquire();
        formatter = formatter_;
        format = FormatText(flags);
        if (lock) lock->Release();
    }
    // Without a formatter the text is returned as it stands, and percent signs in it are not
    // interpreted.
    if (!formatter) return format;
    framework::EString out;
    formatter(out, *this, flags);
    return out;
}

void DisplayMessage::Print(framework::TextOutput& channel, uint32_t flags) const {
    framework::EString line = settings::ReplyPrefix(warning_ ? 'W' : 'T');
    line += Describe(flags | framework::fmtflags::kForcePrimary);
    line.AppendLine();
    channel.WriteText(line);
}

void DisplayMessage::Serialize(framework::Archive& archive) {
    framework::NamedObject::Serialize(archive);
    if (archive.IsStoring()) return;
    // The reads follow the order of the stored record; moving one would misread those behind it.
    archive.ReadString(text_);
    archive.ReadString(alternateText_);
    warning_ = archive.ReadU16() != 0;
    active_ = archive.ReadU16() != 0;
}

int FormatPrecision(const framework::EString& format) {
    // "A-CAL=%5.3f LPM" gives 3: flags and width are skipped up to the point, then the digits are
    // read. "%.*f" and "%.f" have no digits there, so the search goes on to the next percent sign.
    for (const char* p = std::strchr(format.c_str(), '%'); p; p = std::strchr(p + 1, '%')) {
        const char* q = p + 1;
        // strchr also finds the terminating null of its set, so without the test of *q this loop
        // would run past the end of the format.
        while (*q && std::strchr("-+ #0123456789", *q))
            ++q;
        if (*q != '.') continue;
        const char* digits = ++q;
        int n = 0;
        for (; *q >= '0' && *q <= '9'; ++q)
            n = n * 10 + (*q - '0');
        if (*q == 'f' && q > digits) return n;
    }
    return 1;
}

DisplayMessage::Formatter NumberFormatter(std::function<float()> value,
                                          std::function<int()> precision) {
    return [value = std::move(value), precision = std::move(precision)](
               framework::EString& out, const DisplayMessage& m, uint32_t flags) {
        const framework::EString& format = m.FormatText(flags);
        const float v = value ? value() : NAN;
        // Without a precision callback the decimals come from the format, so a "%5.1f" text gives
        // one decimal in the remote form too.
        const int decimals = precision ? precision() : FormatPrecision(format);
        if (flags & framework::fmtflags::kRemoteForm) {
            framework::Format(out, "%0.*f", decimals, v);
        } else if (std::strstr(format.c_str(), ".*")) {
            // A ".*" takes the precision as an argument of its own. A format with fixed decimals
            // must not get it, or its directive would be handed the int in place of the value.
            framework::Format(out, format.c_str(), decimals, v);
        } else {
            framework::Format(out, format.c_str(), v);
        }
    };
}

DisplayMessage::Formatter TextFormatter(std::function<framework::EString(uint32_t flags)> value) {
    return [value = std::move(value)](framework::EString& out, const DisplayMessage& m,
                                      uint32_t flags) {
        const framework::EString v = value ? value(flags) : framework::EString();
        if (flags & framework::fmtflags::kRemoteForm)
            out = v;
        else
            framework::Format(out, m.FormatText(flags).c_str(), v);
    };
}

} // namespace messages

namespace messages {

namespace {

constexpr int kMissingWidth = 4;

// Skips one directive after its '%' and gives its field width (0: none);
// null for a directive cut off by the end of the text.
const char* SkipDirective(const char* q, int& width) {
    width = 0;
    while (*q && std::strchr("-+ #0^", *q))
        ++q;
    if (*q == '*') {
        ++q;
    } else {
        // The limit is applied at each digit, so a long run of digits cannot overflow the int:
        // "%999f" goes 9, 40, 40. A '*' width stays 0 and gets the caller's default.
        for (; *q >= '0' && *q <= '9'; ++q)
            width = std::min(width * 10 + (*q - '0'), 40);
    }
    if (*q == '.') {
        ++q;
        if (*q == '*') ++q;
        while (*q >= '0' && *q <= '9')
            ++q;
    }
    while (*q && std::strchr("hlLqjzt", *q))
        ++q;
    return *q ? q + 1 : nullptr;
}

} // namespace

framework::EString MissingValueText(const framework::EString& format) {
    std::string out;
    // "BOX TEMP=%5.1f DEGC" becomes "BOX TEMP=XXXXX DEGC", and "%S" becomes "XXXX". A directive
    // cut off by the end, as in "RANGE=%5", is dropped and leaves "RANGE=".
    for (const char* p = format.c_str(); *p;) {
        if (*p != '%') {
            out += *p++;
        } else if (p[1] == '%') {
            out += '%';
            p += 2;
        } else {
            int width = 0;
            p = SkipDirective(p + 1, width);
            if (!p) break;
            out.append(static_cast<size_t>(width > 0 ? width : kMissingWidth), 'X');
        }
    }
    return framework::EString(out.c_str());
}

DisplayMessage::Formatter MissingValueFormatter() {
    return [](framework::EString& out, const DisplayMessage& m, uint32_t flags) {
        out = (flags & framework::fmtflags::kRemoteForm) ? framework::EString("XXXX")
                                                         : MissingValueText(m.FormatText(flags));
    };
}

} // namespace messages

} // namespace frontpanel

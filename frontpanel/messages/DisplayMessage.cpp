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

namespace messages {

DisplayMessage::DisplayMessage() {
    SetClassId(kClassId);
}

const EString& DisplayMessage::FormatText(uint32_t flags) const {
    if ((flags & fmtflags::kAlternateName) && !alternateText_.IsEmpty()) return alternateText_;
    return text_;
}

EString DisplayMessage::Describe(uint32_t flags) const {
    // A copy taken under the owner's lock: the formatter and the texts may
    // be replaced by another task while this one formats.
    Formatter formatter;
    EString format;
    {
        AMXSemaphore* lock = owner_ ? &owner_->Lock() : nullptr;
        if (lock) lock->Acquire();
        formatter = formatter_;
        format = FormatText(flags);
        if (lock) lock->Release();
    }
    if (!formatter) return format;
    EString out;
    formatter(out, *this, flags);
    return out;
}

void DisplayMessage::Print(TextOutput& channel, uint32_t flags) const {
    EString line = settings::ReplyPrefix(warning_ ? 'W' : 'T');
    line += Describe(flags | fmtflags::kForcePrimary);
    line.AppendLine();
    channel.WriteText(line);
}

void DisplayMessage::Serialize(Archive& archive) {
    NamedObject::Serialize(archive);
    if (archive.IsStoring()) return;
    archive.ReadString(text_);
    archive.ReadString(alternateText_);
    warning_ = archive.ReadU16() != 0;
    active_ = archive.ReadU16() != 0;
}

int FormatPrecision(const EString& format) {
    for (const char* p = std::strchr(format.c_str(), '%'); p; p = std::strchr(p + 1, '%')) {
        const char* q = p + 1;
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
               EString& out, const DisplayMessage& m, uint32_t flags) {
        const EString& format = m.FormatText(flags);
        const float v = value ? value() : NAN;
        const int decimals = precision ? precision() : FormatPrecision(format);
        if (flags & fmtflags::kRemoteForm) {
            Format(out, "%0.*f", decimals, v);
        } else if (std::strstr(format.c_str(), ".*")) {
            Format(out, format.c_str(), decimals, v);
        } else {
            Format(out, format.c_str(), v);
        }
    };
}

DisplayMessage::Formatter TextFormatter(std::function<EString(uint32_t flags)> value) {
    return [value = std::move(value)](EString& out, const DisplayMessage& m, uint32_t flags) {
        const EString v = value ? value(flags) : EString();
        if (flags & fmtflags::kRemoteForm)
            out = v;
        else
            Format(out, m.FormatText(flags).c_str(), v);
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

EString MissingValueText(const EString& format) {
    std::string out;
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
    return EString(out.c_str());
}

DisplayMessage::Formatter MissingValueFormatter() {
    return [](EString& out, const DisplayMessage& m, uint32_t flags) {
        out = (flags & fmtflags::kRemoteForm) ? EString("XXXX")
                                              : MissingValueText(m.FormatText(flags));
    };
}

} // namespace messages

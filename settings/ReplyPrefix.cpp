#include "settings/ReplyPrefix.h"

#include "framework/DateTime.h"
#include "framework/Format.h"
#include "settings/SetupVariableList.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace settings {

namespace {
std::atomic<ReplyPrefixFn> gPrefixFn{nullptr};

// Gives 0 when there is no list, or no integer variable with that ID.
int MachineId() {
    SetupVariableList* list = SetupVariableList::Current();
    IntegerVariable* id = list ? list->Find<IntegerVariable>(varid::kMachineId) : nullptr;
    return id ? id->Value() : 0;
}

framework::EString BuiltInPrefix(char letter) {
    const framework::DateTime now = framework::DateTime::Now();
    const framework::EString time =
        framework::FormatString("%03d:%02d:%02d", now.DayOfYear(), now.Hour(), now.Minute());
    return framework::FormatString("%c  %S  %04d  ", letter, time, MachineId());
}
} // namespace

framework::EString ReplyPrefix(char letter) {
    const ReplyPrefixFn fn = gPrefixFn.load();
    return fn ? fn(letter) : BuiltInPrefix(letter);
}

void AppendReplyPrefix(char letter, std::string& out) {
    if (const ReplyPrefixFn fn = gPrefixFn.load()) {
        const framework::EString prefix = fn(letter);
        out.append(prefix.c_str(), static_cast<size_t>(prefix.Length()));
        return;
    }
    const framework::DateTime now = framework::DateTime::Now();
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%c  %03d:%02d:%02d  %04d  ", letter,
                                now.DayOfYear(), now.Hour(), now.Minute(), MachineId());
    if (n > 0) out.append(text, static_cast<size_t>(std::min<int>(n, sizeof text - 1)));
}

void SetReplyPrefixFn(ReplyPrefixFn fn) {
    gPrefixFn.store(fn);
}

} // namespace settings

// Access to the instrument's text-string table.
//
// The installed function and its context are read under a mutex and then
// called outside it, so that a lookup may itself format text (or take its
// module's own semaphore) without a lock-order dependency on this one. The
// table's owner installs it once at start-up and keeps it for the run.
#include "framework/TextLookup.h"

#include <mutex>

namespace framework {

namespace {

std::mutex& LookupMutex() {
    static std::mutex m;
    return m;
}

TextLookupFn gLookup = nullptr;
void* gContext = nullptr;

} // namespace

void InstallTextLookup(TextLookupFn fn, void* context) {
    const std::lock_guard<std::mutex> lock(LookupMutex());
    gLookup = fn;
    gContext = context;
}

EString LookupText(uint16_t id, uint32_t nameFlags) {
    TextLookupFn fn;
    void* context;
    {
        const std::lock_guard<std::mutex> lock(LookupMutex());
        fn = gLookup;
        context = gContext;
    }
    EString out;
    if (fn != nullptr && fn(context, id, nameFlags, out)) return out;
    return EString("INVALID");
}

} // namespace framework

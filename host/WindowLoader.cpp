/*
 * Builds the module's path from the program's own directory, loads the library and accepts its
 * entry record only after checking version, hooks size and both function pointers.
 */
#include "host/WindowLoader.h"

#include "platform/HostProcess.h"

#include <filesystem>

#include <dlfcn.h>

namespace host {

namespace {

std::string ModulePath() {
    const std::filesystem::path program = platform::ProgramPath();
    return (program.parent_path() / window::kWindowModuleFile).string();
}

} // namespace

const window::WindowModuleEntry* LoadWindowModule(std::string& why) {
    why.clear();
    const std::string path = ModulePath();
    std::error_code error;
    // The error_code form reports trouble without throwing; a path that cannot be examined counts
    // as not there and leaves why empty.
    if (!std::filesystem::exists(path, error)) return nullptr;
    // RTLD_NOW resolves function symbols here, so an unresolved one is reported through dlerror
    // rather than ending the run later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = ::dlerror();
        why = "cannot load " + path + ": " + (text != nullptr ? text : "unknown error");
        return nullptr;
    }
    using EntryFn = const window::WindowModuleEntry* (*)();
    auto fn = reinterpret_cast<EntryFn>(::dlsym(handle, window::kWindowModuleSymbol));
    const window::WindowModuleEntry* entry = fn != nullptr ? fn() : nullptr;
    // The size test catches a module built with a WindowHooks of another size.
    if (entry == nullptr || entry->version != window::kWindowModuleVersion ||
        entry->hooksSize != sizeof(window::WindowHooks) || entry->run == nullptr ||
        entry->close == nullptr) {
        // Left loaded: the toolkit's libraries do not unload cleanly.
        why = path + " is not a window module of this program";
        return nullptr;
    }
    return entry;
}

} // namespace host

// The front-panel window as a module: the program loads it, and with it the
// window toolkit, only when it shows a window. Both sides are built from
// this header; the version guards against a module of another build.
#pragma once

#include "host/window/FrontPanelWindow.h"

#include <cstddef>

namespace window {

// Raised whenever WindowHooks or the entry points change.
constexpr int kWindowModuleVersion = 1;
// The module's file, next to the program.
inline constexpr char kWindowModuleFile[] = "n480sim-window.so";
inline constexpr char kWindowModuleSymbol[] = "n480_window_module";

struct WindowModuleEntry {
    int version = 0;
    size_t hooksSize = 0;
    WindowExit (*run)(int& argc, char** argv, WindowHooks& hooks) = nullptr;
    void (*close)() = nullptr;
};

} // namespace window

// The module's only exported symbol.
extern "C" const window::WindowModuleEntry* N480WindowModule();

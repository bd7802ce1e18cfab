#include "host/window/WindowModule.h"

extern "C" __attribute__((visibility("default"))) const WindowModuleEntry* n480_window_module() {
    static const WindowModuleEntry entry{kWindowModuleVersion, sizeof(WindowHooks),
                                         &RunFrontPanelWindow, &CloseFrontPanelWindow};
    return &entry;
}

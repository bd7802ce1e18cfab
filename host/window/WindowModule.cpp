#include "host/window/WindowModule.h"

extern "C" __attribute__((visibility("default"))) const WindowModuleEntry* N480WindowModule() {
    static const WindowModuleEntry entry{kWindowModuleVersion, sizeof(WindowHooks),
                                         &RunFrontPanelWindow, &CloseFrontPanelWindow};
    return &entry;
}

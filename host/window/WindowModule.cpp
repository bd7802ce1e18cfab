/*
 * Gives the loading program one static table: version, hook size and the window's run and close
 * functions.
 */
#include "host/window/WindowModule.h"

extern "C" __attribute__((visibility("default"))) const window::WindowModuleEntry*
N480WindowModule() {
    static const window::WindowModuleEntry entry{
        window::kWindowModuleVersion, sizeof(window::WindowHooks), &window::RunFrontPanelWindow,
        &window::CloseFrontPanelWindow};
    return &entry;
}

// The front-panel window's entry points for the host: run the window on the
// calling thread until it closes, and close it from any thread. The window
// reaches the instrument only through its hooks, so that it can live in a
// module the program loads at run time.
#pragma once

#include "frontpanel/display/DisplayObserver.h"
#include "host/panel/FrontPanelModel.h"
#include "host/panel/TaskListModel.h"
#include "platform/Tone.h"

#include <cstdint>
#include <functional>
#include <string>

namespace window {

struct WindowHooks {
    // The display the window shows; it observes it while open.
    frontpanel::ObservedScreen* display = nullptr;
    // Receives 0x1000 | key (0 to 7) on the window's thread; must only post.
    std::function<void(uint16_t code)> keySink;
    // Fills up to `max` lamp records and returns how many; called once a
    // second on the window's thread.
    std::function<int(host::LampRecord* records, int max)> lamps;
    // The rows of the "System Threads" list.
    host::TaskSource tasks;
    // Installs (or, with an empty player, removes) the window's tone player.
    std::function<void(platform::TonePlayer player)> setTonePlayer;
    // Where the optional panelcal.bmp and logo.png (or logo.bmp) live.
    std::string pictureDir = "oem";
};

enum class WindowExit {
    Closed = 0,    // the user closed the window
    Requested = 1, // CloseFrontPanelWindow ended it
};

// Runs the window and its event loop on the calling thread (the process's
// main thread) and returns when the window closes. `argc` must outlive the
// call. Needs a display or QT_QPA_PLATFORM=offscreen.
WindowExit RunFrontPanelWindow(int& argc, char** argv, WindowHooks& hooks);

// Asks the running window to close; callable from any thread, returns at
// once. A request made before the window runs ends its next run at once.
void CloseFrontPanelWindow();

} // namespace window

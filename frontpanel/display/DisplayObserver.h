// DisplayObserver: how a window on another thread learns of screen changes,
// by copies of the screen taken while the writer still holds the cells.
#pragma once

#include <string>

namespace frontpanel {

struct ScreenSnapshot {
    // One byte per cell, row after row, hidden columns included.
    std::string characters;
    // Per cell 0x80 | colour bits | 0x40 when the cell blinks.
    std::string codes;
};

class DisplayObserver {
public:
    virtual ~DisplayObserver() = default;
    // Runs on the writing task with the window's lock held: hand the copy on
    // (post it) and return; never call back into the window.
    virtual void ScreenChanged(const ScreenSnapshot& snapshot) = 0;
};

// What a window observes: the screen as it stands and its changes. A window
// loaded into the program at run time reaches the display only through this.
class ObservedScreen {
public:
    // Null detaches; once it returns the old observer is never called again.
    virtual void SetObserver(DisplayObserver* observer) = 0;
    virtual ScreenSnapshot Snapshot() const = 0;

protected:
    ~ObservedScreen() = default;
};

} // namespace frontpanel

// EANSIDisplayWindow: the front panel's character screen, a cell buffer fed
// by text with ANSI-style escape sequences, with change tracking.
#pragma once

#include "framework/RootObject.h"
#include "framework/TextOutput.h"
#include "frontpanel/display/DisplayObserver.h"
#include "frontpanel/display/EscapeParser.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace frontpanel {

class EANSIDisplayWindow : public framework::RootObject,
                           public framework::TextOutput,
                           public ObservedScreen {
public:
    static constexpr uint16_t kClassId = 11145;

    // Cell word layout.
    static constexpr uint32_t kCharMask = 0x000000FF;
    static constexpr uint32_t kForegroundMask = 0x00070000;
    static constexpr uint32_t kBackgroundMask = 0x00380000;
    static constexpr uint32_t kColourMask = 0x003F0000;
    static constexpr uint32_t kChanged = 0x04000000;
    static constexpr uint32_t kConcealed = 0x08000000;
    static constexpr uint32_t kReverse = 0x10000000;
    static constexpr uint32_t kBlink = 0x20000000;
    static constexpr uint32_t kUnderline = 0x40000000;
    static constexpr uint32_t kBold = 0x80000000;
    static constexpr uint32_t kAttributeBits = 0xF8000000;
    static constexpr uint32_t kInitialAttribute = 0x00070000;

    // ScreenText flags.
    static constexpr uint32_t kAllColumns = 0x3;
    static constexpr uint32_t kCharacters = 0x4;
    static constexpr uint32_t kAttributes = 0x8;

    EANSIDisplayWindow(int rows, int visibleColumns, int hiddenColumns);
    ~EANSIDisplayWindow() override;
    EANSIDisplayWindow(const EANSIDisplayWindow&) = delete;
    EANSIDisplayWindow& operator=(const EANSIDisplayWindow&) = delete;

    // Blanks the screen with the current colours. Visible cells that were
    // not blank already are marked changed; returns whether there were any.
    virtual bool ClearScreen();
    // Stores one cell word at the cursor and advances; true when a cell
    // changed.
    virtual bool PutChar(uint32_t cell);
    // Runs inside a write that changed a cell, with the cell lock held:
    // hands a snapshot to the observer.
    virtual void Refresh();
    virtual void ScheduleUpdate(int reason);
    virtual void IdleHook() {}
    virtual void ClearHardware() {}
    virtual void ChangedCellHook(int /*row*/, int /*column*/) {}
    virtual void ScreenModeHook(int /*mode*/) {}
    // Counts the bell and asks the host for its tone; never blocks.
    virtual void Bell();
    virtual framework::EString ScreenText(uint32_t flags) const;
    virtual framework::EString VisibleText() const;
    // Interprets the bytes; a sequence cut off at the end waits for the
    // next write. Returns the count taken (all of them).
    int Write(const char* data, int length) override;

    // Null detaches; once it returns the old observer is never called again.
    void SetObserver(DisplayObserver* observer) override;
    ScreenSnapshot Snapshot() const override;

    int Rows() const { return rows_; }
    int VisibleColumns() const { return visible_; }
    int Stride() const { return stride_; }
    int CursorRow() const;
    int CursorColumn() const;
    uint32_t Attribute() const;
    uint32_t Cell(int row, int column) const; // 0 outside the screen
    bool RunOpen() const;
    uint64_t BellCount() const { return bells_.load(); }
    uint64_t RefreshCount() const { return refreshes_.load(); }

    // The code of a cell as the snapshot and ScreenText give it.
    static uint8_t CellCode(uint32_t cell);

protected:
    // The body of Write, for callers holding CellLock; true when a cell
    // changed (Refresh has then run).
    bool Interpret(const char* data, int length);
    framework::EString ScreenTextLocked(uint32_t flags) const;
    void CountBell() { bells_.fetch_add(1); }
    std::mutex& CellLock() const { return mutex_; }
    uint32_t* RowCells(int row) { return &cells_[static_cast<size_t>(row * stride_)]; }

private:
    bool Apply(const DisplayItem& item);
    void Control(uint8_t byte);
    bool GetSequence(const DisplayItem& item);
    bool BlankFromCursor(int32_t count);
    void SelectGraphics(const DisplayItem& item);
    bool MoveTo(int row, int column);
    ScreenSnapshot SnapshotLocked() const;

    const int rows_;
    const int visible_;
    const int stride_;
    std::vector<uint32_t> cells_;
    int row_ = 0;
    int column_ = 0;
    uint32_t attribute_ = kInitialAttribute;
    bool runOpen_ = false;
    EscapeParser parser_;

    mutable std::mutex mutex_; // cells, cursor, attribute, parser
    std::mutex observerMutex_;
    DisplayObserver* observer_ = nullptr;
    std::atomic<uint64_t> bells_{0};
    std::atomic<uint64_t> refreshes_{0};
};

} // namespace frontpanel

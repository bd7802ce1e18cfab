/*
 * Turns a stream of bytes into a grid of cell words. Write takes the cell lock and feeds each byte
 * to the parser, whose items store characters, move the cursor or change the attribute that later
 * characters carry. A visible cell that gets new content is marked kChanged for the code that
 * sends cells to hardware, and a write that changed something ends in one Refresh for the
 * observer. Interpret and the Locked helpers expect the cell lock to be held already; the observer
 * lock is taken inside it, never the other way round.
 */
#include "frontpanel/display/EANSIDisplayWindow.h"

#include "platform/Tone.h"

#include <algorithm>

namespace frontpanel {

namespace {

constexpr int kBellDelayMs = 250;
constexpr int kBellFrequencyHz = 2000;
constexpr int kBellDurationMs = 1000;
constexpr int kTabWidth = 8;

} // namespace

// At least one row and one visible column keep the starting cursor (0, 0) valid. Hidden columns
// follow the visible ones in the same row: 2 rows of 40 visible and 10 hidden give a stride of 50
// and 100 cells.
EANSIDisplayWindow::EANSIDisplayWindow(int rows, int visibleColumns, int hiddenColumns)
    : rows_(std::max(rows, 1)), visible_(std::max(visibleColumns, 1)),
      stride_(visible_ + std::max(hiddenColumns, 0)),
      cells_(static_cast<size_t>(rows_ * stride_), 0x20 | kInitialAttribute) {
    SetClassId(kClassId);
}

EANSIDisplayWindow::~EANSIDisplayWindow() = default;

bool EANSIDisplayWindow::ClearScreen() {
    MoveTo(0, 0);
    // Drops bold, blink and the like but keeps both colours, so the blank cell is a space in the
    // current colours.
    attribute_ &= ~kAttributeBits;
    const uint32_t blank = 0x20 | attribute_;
    bool changed = false;
    for (int row = 0; row < rows_; ++row) {
        uint32_t* cells = RowCells(row);
        for (int column = 0; column < stride_; ++column) {
            // Hidden columns are blanked too, but do not count as a change here.
            const bool differs = column < visible_ && (cells[column] & ~kChanged) != blank;
            cells[column] = differs ? blank | kChanged : blank;
            changed = changed || differs;
        }
    }
    return changed;
}

bool EANSIDisplayWindow::PutChar(uint32_t cell) {
    uint32_t& stored = RowCells(row_)[column_];
    bool changed = false;
    if (column_ >= visible_) {
        // Hidden cells never get kChanged, yet a difference is still reported, because the
        // observer's snapshot includes them.
        changed = stored != cell;
        stored = cell;
    } else if ((stored & ~kChanged) != (cell & ~kChanged)) {
        // The hook hears only the first cell of a run of changes. Writing "ABC" over "AXC" in the
        // same colours calls it once, for the second column; the matching C closes the run.
        if (!runOpen_) {
            runOpen_ = true;
            ChangedCellHook(row_, column_);
        }
        stored = cell | kChanged;
        changed = true;
    } else {
        // The stored word is left alone, so a mark still waiting to be sent survives the rewrite.
        runOpen_ = false;
    }
    // There is no wrap: at the end of the row the cursor stays and further characters overwrite
    // the last cell.
    if (column_ + 1 < stride_) ++column_; // not a move: the run stays open
    return changed;
}

void EANSIDisplayWindow::Refresh() {
    refreshes_.fetch_add(1);
    // Held through the call, so SetObserver cannot return while the old observer is still running.
    std::lock_guard<std::mutex> lock(observerMutex_);
    if (observer_ != nullptr) observer_->ScreenChanged(SnapshotLocked());
}

void EANSIDisplayWindow::ScheduleUpdate(int /*reason*/) {}

void EANSIDisplayWindow::Bell() {
    bells_.fetch_add(1);
    platform::PlayTone(kBellFrequencyHz, kBellDurationMs, kBellDelayMs);
}

framework::EString EANSIDisplayWindow::ScreenText(uint32_t flags) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ScreenTextLocked(flags);
}

framework::EString EANSIDisplayWindow::VisibleText() const {
    return ScreenText(kCharacters);
}

int EANSIDisplayWindow::Write(const char* data, int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    Interpret(data, length);
    return data != nullptr && length > 0 ? length : 0;
}

void EANSIDisplayWindow::SetObserver(DisplayObserver* observer) {
    std::lock_guard<std::mutex> lock(observerMutex_);
    observer_ = observer;
}

ScreenSnapshot EANSIDisplayWindow::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return SnapshotLocked();
}

int EANSIDisplayWindow::CursorRow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return row_;
}

int EANSIDisplayWindow::CursorColumn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return column_;
}

uint32_t EANSIDisplayWindow::Attribute() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return attribute_;
}

uint32_t EANSIDisplayWindow::Cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= stride_) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return cells_[static_cast<size_t>(row * stride_ + column)];
}

bool EANSIDisplayWindow::RunOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return runOpen_;
}

uint8_t EANSIDisplayWindow::CellCode(uint32_t cell) {
    // Foreground and background land in bits 0 to 2 and 3 to 5. The initial attribute 0x00070000
    // gives 0x87, or 0xC7 when blinking; the fixed 0x80 keeps a code from being zero.
    const uint32_t colours = (cell & kColourMask) >> 16;
    return static_cast<uint8_t>(0x80 | colours | ((cell & kBlink) != 0 ? 0x40 : 0));
}

bool EANSIDisplayWindow::Interpret(const char* data, int length) {
    if (data == nullptr || length <= 0) return false;
    bool changed = false;
    DisplayItem item;
    for (int i = 0; i < length; ++i) {
        // Apply stands first in the expression, so that an earlier change cannot short-circuit it
        // and drop the item.
        if (parser_.Feed(static_cast<uint8_t>(data[i]), item)) changed = Apply(item) || changed;
    }
    if (changed) Refresh();
    return changed;
}

framework::EString EANSIDisplayWindow::ScreenTextLocked(uint32_t flags) const {
    int first = 0;
    int end = visible_;
    // The low two bits pick the columns: 3 all, 2 the hidden ones, 0 or 1 the visible ones. With
    // both content flags set, each row gives its characters and then its codes.
    if ((flags & kAllColumns) == kAllColumns) {
        end = stride_;
    } else if ((flags & 0x2) != 0) {
        first = visible_; // the hidden columns alone
        end = stride_;
    }
    std::string text;
    text.reserve(static_cast<size_t>(rows_ * (end - first) * 2));
    for (int row = 0; row < rows_; ++row) {
        const uint32_t* cells = &cells_[static_cast<size_t>(row * stride_)];
        if ((flags & kCharacters) != 0) {
            for (int c = first; c < end; ++c) {
                const char ch = static_cast<char>(cells[c] & kCharMask);
                text += ch == 0 ? ' ' : ch; // a NUL would end the text
            }
        }
        if ((flags & kAttributes) != 0) {
            for (int c = first; c < end; ++c)
                text += static_cast<char>(CellCode(cells[c]));
        }
    }
    return framework::EString(std::string_view(text));
}

bool EANSIDisplayWindow::Apply(const DisplayItem& item) {
    switch (item.kind) {
    case DisplayItem::Kind::Character:
        return PutChar(item.byte | attribute_);
    case DisplayItem::Kind::Control:
        Control(item.byte);
        return false;
    case DisplayItem::Kind::Sequence:
        return GetSequence(item);
    }
    return false;
}

void EANSIDisplayWindow::Control(uint8_t byte) {
    switch (byte) {
    case 7:
        Bell();
        break;
    case 8:
        // In column 0 this asks for column -1, which MoveTo refuses, so the cursor stays.
        MoveTo(row_, column_ - 1);
        break;
    case 9:
        // Goes to the next multiple of 8, from 3 to 8 and from 8 to 16; a stop past the row's end
        // is refused.
        MoveTo(row_, (column_ / kTabWidth + 1) * kTabWidth);
        break;
    case 10:
        // No scrolling: on the last row the move is refused.
        MoveTo(row_ + 1, column_);
        break;
    case 13:
        MoveTo(row_, 0);
        break;
    default:
        break;
    }
}

bool EANSIDisplayWindow::GetSequence(const DisplayItem& item) {
    switch (item.byte) {
    case 'H':
    case 'f':
        // The parameters are used as zero-based positions, so 1 and 1 mean the second row and
        // second column.
        MoveTo(item.Param(0), item.Param(1));
        return false;
    case 'J':
        if (item.Param(0) == 2) {
            ClearHardware();
            return ClearScreen();
        }
        if (item.Param(0) == 5) ScreenModeHook(0);
        return false;
    case 'K':
        return item.Param(0) == 0 && BlankFromCursor(stride_ - column_);
    case 'k':
        return BlankFromCursor(item.Param(0));
    case 'm':
        SelectGraphics(item);
        return false;
    default:
        return false;
    }
}

bool EANSIDisplayWindow::BlankFromCursor(int32_t count) {
    const int row = row_;
    const int column = column_;
    // Limits the count to the rest of the row, as PutChar would otherwise keep rewriting the last
    // cell; zero or less blanks nothing.
    const int n = static_cast<int>(std::min<int32_t>(count, stride_ - column));
    bool changed = false;
    for (int i = 0; i < n; ++i)
        changed = PutChar(0x20 | attribute_) || changed;
    // PutChar advanced the cursor, so it is put back; the move also closes the run.
    MoveTo(row, column);
    return changed;
}

// Parameters apply in order, so 0, 1, 31 clears the attributes, then sets bold and foreground 1. A
// 0 leaves the colours as they are, and unlisted values are ignored.
void EANSIDisplayWindow::SelectGraphics(const DisplayItem& item) {
    for (int i = 0; i < item.count; ++i) {
        const int32_t p = item.params[i];
        if (p == 0)
            attribute_ &= ~kAttributeBits;
        else if (p == 1)
            attribute_ |= kBold;
        else if (p == 4)
            attribute_ |= kUnderline;
        else if (p == 5)
            attribute_ |= kBlink;
        else if (p == 7)
            attribute_ |= kReverse;
        else if (p == 8)
            attribute_ |= kConcealed;
        else if (p >= 30 && p <= 37)
            attribute_ = (attribute_ & ~kForegroundMask) | static_cast<uint32_t>(p - 30) << 16;
        else if (p >= 40 && p <= 47)
            attribute_ = (attribute_ & ~kBackgroundMask) | static_cast<uint32_t>(p - 40) << 19;
    }
}

bool EANSIDisplayWindow::MoveTo(int row, int column) {
    // A refused move changes nothing, not even the open run; this check keeps the cursor inside
    // the buffer.
    if (row < 0 || row >= rows_ || column < 0 || column >= stride_) return false;
    row_ = row;
    column_ = column;
    runOpen_ = false;
    return true;
}

// Both strings get one byte per cell in buffer order, so row * stride + column indexes either.
ScreenSnapshot EANSIDisplayWindow::SnapshotLocked() const {
    ScreenSnapshot snapshot;
    snapshot.characters.reserve(cells_.size());
    snapshot.codes.reserve(cells_.size());
    for (const uint32_t cell : cells_) {
        const char ch = static_cast<char>(cell & kCharMask);
        snapshot.characters += ch == 0 ? ' ' : ch;
        snapshot.codes += static_cast<char>(CellCode(cell));
    }
    return snapshot;
}

} // namespace frontpanel

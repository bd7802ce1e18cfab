/*
 * Sends the changed cells of a two-row screen to the display board from a task of its own. A Write
 * that changes cells starts a delay timer; that timer and the periodic blink timer only post
 * messages, and the task answers each with RunUpdate, which sends at most one span per row. lock_
 * guards the blink and bell state between writers and the task, and is taken before the cell lock
 * where both are held.
 */
#include "frontpanel/display/EI2C_HW_DisplayWindow.h"

#include "framework/AMXTask.h"
#include "framework/AMXTimer.h"

#include <algorithm>
#include <mutex>

namespace frontpanel {

// The span runs from the first to the last cell matching the mask, with unmatched cells between
// them included so that one transfer covers the row: matches in columns 3 and 7 give five
// characters. The caller holds the cell lock.
bool PrepareSpan(uint32_t* cells, int visibleColumns, uint32_t mask, bool blinkPhase,
                 DisplaySpan& span) {
    span = DisplaySpan{};
    const int columns = std::min(visibleColumns, DisplaySpan::kMaxColumns);
    int first = 0;
    while (first < columns && (cells[first] & mask) == 0)
        ++first;
    if (first == columns) return false;
    int last = columns - 1;
    // Needs no lower bound, since the cell at first is known to match.
    while ((cells[last] & mask) == 0)
        --last;
    for (int c = first; c <= last; ++c) {
        const bool hidden = (cells[c] & EANSIDisplayWindow::kBlink) != 0 && !blinkPhase;
        span.text[c - first] =
            hidden ? ' ' : static_cast<char>(cells[c] & EANSIDisplayWindow::kCharMask);
        cells[c] &= ~EANSIDisplayWindow::kChanged;
    }
    span.first = first;
    span.last = last;
    return true;
}

EI2C_HW_DisplayWindow::EI2C_HW_DisplayWindow(I2CDisplayBus& bus)
    : EANSIDisplayWindow(2, 40, 10), bus_(bus) {
    SetClassId(kClassId);
}

EI2C_HW_DisplayWindow::~EI2C_HW_DisplayWindow() {
    // The timer callbacks post to the task, so both timers go before it is stopped.
    blinkTimer_.reset();
    updateTimer_.reset();
    if (task_) task_->Stop(1000);
}

bool EI2C_HW_DisplayWindow::Start() {
    if (task_) return true;
    task_ = std::make_unique<framework::AMXTask>(
        [](framework::AMXTask&, const framework::TaskMessage& message) {
            UpdateMessage update{};
            if (message.Read(update) && update.window != nullptr)
                update.window->RunUpdate(update.kind == 1);
        },
        "I2CDisplayUpdate", 25, 500);
    blinkTimer_ = std::make_unique<framework::AMXTimer>(
        "IDBT", [this](framework::AMXTimer&, void*) { Post(1); }, true, kBlinkPeriodMs, nullptr);
    updateTimer_ = std::make_unique<framework::AMXTimer>(
        "IDMT", [this](framework::AMXTimer&, void*) { Post(0); }, false, kUpdateDelayMs, nullptr);
    if (task_->Start() != 0) return false;
    blinkTimer_->StartPeriod();
    return true;
}

void EI2C_HW_DisplayWindow::ScheduleUpdate(int /*reason*/) {
    // Before Start there is no timer and the request is dropped, but the cells keep their kChanged
    // marks for a later update.
    if (updateTimer_) updateTimer_->StartTimer(kUpdateDelayMs);
}

void EI2C_HW_DisplayWindow::Bell() {
    CountBell();         // the board sounds it, not the host
    bellRequest_ = true; // under "IDWS": bells come only from Write
    ScheduleUpdate(0);
}

framework::EString EI2C_HW_DisplayWindow::ScreenText(uint32_t flags) const {
    framework::SemaphoreLock hold(lock_);
    return EANSIDisplayWindow::ScreenText(flags);
}

framework::EString EI2C_HW_DisplayWindow::VisibleText() const {
    framework::SemaphoreLock hold(lock_);
    return EANSIDisplayWindow::VisibleText();
}

int EI2C_HW_DisplayWindow::Write(const char* data, int length) {
    framework::SemaphoreLock hold(lock_);
    bool changed = false;
    {
        std::lock_guard<std::mutex> cells(CellLock());
        changed = Interpret(data, length);
    }
    if (changed) ScheduleUpdate(0);
    return data != nullptr && length > 0 ? length : 0;
}

void EI2C_HW_DisplayWindow::RunUpdate(bool blinkTick) {
    lock_.Acquire();
    // Taken and cleared under lock_, so several bells before one update sound once.
    const bool bell = bellRequest_;
    bellRequest_ = false;
    if (blinkTick) blinkPhase_ = !blinkPhase_;
    // A blink tick also selects unchanged blinking cells, which must be redrawn as text or spaces
    // in each phase.
    const uint32_t mask = blinkTick ? kChanged | kBlink : kChanged;
    for (int row = 0; row < Rows(); ++row) {
        if (row > 0) {
            lock_.Release(); // let a writer in between the rows
            lock_.Acquire();
        }
        SendRow(row, mask);
    }
    lock_.Release();
    // Sounded after lock_ is released, so writers do not wait for this transfer.
    if (bell) bus_.SoundBell();
}

void EI2C_HW_DisplayWindow::Post(uint32_t kind) {
    UpdateMessage message{this, kind};
    if (task_) task_->Post(&message, sizeof message);
}

void EI2C_HW_DisplayWindow::SendRow(int row, uint32_t mask) {
    DisplaySpan span;
    bool found = false;
    {
        std::lock_guard<std::mutex> cells(CellLock());
        found = PrepareSpan(RowCells(row), VisibleColumns(), mask, blinkPhase_, span);
    }
    // The span is a copy, so the bus transfer runs without the cell lock and screen readers using
    // only that lock are not held up.
    if (found) bus_.WriteSpan(row, span.first, span.text, span.Length());
}

} // namespace frontpanel

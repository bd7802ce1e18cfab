// EI2C_HW_DisplayWindow: the display window of the I2C display board, which
// collects changes for 20 ms and sends each row's changed span to the board.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "frontpanel/display/EANSIDisplayWindow.h"

#include <memory>

namespace frontpanel {

// The I2C side of the display board. The bus module supplies the real one.
class I2CDisplayBus {
public:
    virtual ~I2CDisplayBus() = default;
    // Shows `count` characters at (row, column); false when the board does
    // not answer.
    virtual bool WriteSpan(int row, int column, const char* text, int count) = 0;
    virtual bool SoundBell() = 0;
};

// No I2C driver on this host: every transfer reports "no device".
class NullI2CDisplayBus : public I2CDisplayBus {
public:
    bool WriteSpan(int, int, const char*, int) override { return false; }
    bool SoundBell() override { return false; }
};

// The part of one row an update sends: columns first to last inclusive.
struct DisplaySpan {
    static constexpr int kMaxColumns = 40;
    int first = -1;
    int last = -1;
    char text[kMaxColumns] = {};
    int Length() const { return first < 0 ? 0 : last - first + 1; }
};

// Finds the visible cells matching `mask` in one row, copies the span from
// the first to the last of them (blinking cells as spaces while the phase is
// off) and clears their changed bit. False when no cell matches.
bool PrepareSpan(uint32_t* cells, int visibleColumns, uint32_t mask, bool blinkPhase,
                 DisplaySpan& span);

class EI2C_HW_DisplayWindow : public EANSIDisplayWindow {
public:
    static constexpr uint16_t kClassId = 11190;
    static constexpr int kBlinkPeriodMs = 1000;
    static constexpr int kUpdateDelayMs = 20;

    explicit EI2C_HW_DisplayWindow(I2CDisplayBus& bus);
    ~EI2C_HW_DisplayWindow() override;

    // Creates the timers "IDBT" and "IDMT" and the task "I2CDisplayUpdate";
    // call once the kernel runs. False when the task cannot start.
    bool Start();

    void ScheduleUpdate(int reason) override;
    void Bell() override;
    framework::EString ScreenText(uint32_t flags) const override;
    framework::EString VisibleText() const override;
    int Write(const char* data, int length) override;

    // One pass of the update task: a blink tick (true) or a collected update.
    void RunUpdate(bool blinkTick);
    bool BlinkPhase() const { return blinkPhase_; }
    bool BellRequested() const { return bellRequest_; }

private:
    struct UpdateMessage {
        EI2C_HW_DisplayWindow* window;
        uint32_t kind; // 1 blink tick, 0 update
    };
    void Post(uint32_t kind);
    void SendRow(int row, uint32_t mask);

    I2CDisplayBus& bus_;
    mutable framework::AMXSemaphore lock_{"IDWS", framework::AMXSemaphore::kResource};
    std::unique_ptr<framework::AMXTask> task_;
    std::unique_ptr<framework::AMXTimer> blinkTimer_;
    std::unique_ptr<framework::AMXTimer> updateTimer_;
    bool blinkPhase_ = true;
    bool bellRequest_ = false;
};

} // namespace frontpanel

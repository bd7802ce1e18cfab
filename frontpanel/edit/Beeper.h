// Beeper: the front panel's beeper output, driven only by the task
// "FrontPanelBeep": single beeps (a cancelled edit), and up to three alarm
// patterns of which the highest active slot sounds.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace frontpanel {

namespace edit {

class Beeper {
public:
    static constexpr int kSlots = 3;
    static constexpr int kBeepMs = 200;

    // What the beeper's task message carries (20 bytes).
    enum class Type : int32_t { Start = 0, Stop = 1, Resume = 2, Pause = 3, Phase = 4, Beep = 5 };
    struct Message {
        Type type = Type::Beep;
        int32_t slot = 0;
        int32_t a = 0; // on time ms, or the pause ms
        int32_t b = 0; // period ms
        int32_t count = 0;
    };
    // Where the state machine acts: the output and its two timers.
    struct Outputs {
        std::function<void(bool on)> output;
        std::function<void(int ms)> startPhase; // "bttm"
        std::function<void()> stopPhase;
        std::function<void(int ms)> startPause; // "bdtm"
    };

    explicit Beeper(Outputs outputs);
    ~Beeper();

    // Creates "FrontPanelBeep" and the timers, the output off; Start runs
    // the task (after the kernel runs).
    void CreateTask(std::function<void(bool on)> output);
    void Start();
    void StopTask();

    // Posting operations (any task).
    void Beep();
    void StartPattern(int slot, int onMs, int periodMs, int count);
    void StopPattern(int slot);
    void Pause(int ms);
    void Resume();

    // The state machine, one message at a time (the task calls it).
    void Handle(const Message& m);
    int CurrentSlot() const { return current_; }
    bool OutputOn() const { return on_; }
    bool Enabled() const { return enabled_; }
    // Single beeps requested since start.
    uint64_t BeepCount() const { return beeps_.load(); }

private:
    struct Slot {
        bool active = false;
        int onMs = 0;
        int offMs = 0;
        int remaining = 0;
    };
    void Post(const Message& m);
    void SetOutput(bool on);
    void StartSlot(int slot);
    void NextActive();
    void GetPhase();

    Outputs out_;
    Slot slots_[kSlots];
    int current_ = 0;
    bool onPhase_ = false;
    bool on_ = false;
    bool enabled_ = true;
    std::atomic<uint64_t> beeps_{0};
    std::unique_ptr<framework::AMXTask> task_;
    std::unique_ptr<framework::AMXTimer> phaseTimer_;
    std::unique_ptr<framework::AMXTimer> pauseTimer_;
};

// Where the beeper the boot created is installed (null before, and in
// headless tests without one).
framework::ModuleSlot<Beeper>& BeeperSlot();
Beeper* TheBeeper();
// One short beep (200 ms), counted even without a beeper.
void Beep();
uint64_t BeepCount();

} // namespace edit

} // namespace frontpanel

// Sequence: a named, stored list of action steps run in order, a set number
// of times or until stopped, with its calendar timer and contact-closure
// patterns; ActionList holds its steps.
#pragma once

#include "actions/CCPattern.h"
#include "framework/NamedObject.h"
#include "framework/RootObjectList.h"

#include <cstdint>

namespace actions {

class ActionModule;
class BasicAction;
class SequenceList;

class ActionList : public framework::RootObjectList {
public:
    static constexpr uint16_t kClassId = 48041;
    ActionList();
    // Steps are recreated from their class ids; an unknown class or a
    // short record marks the archive damaged rather than guess.
    void Serialize(framework::Archive& archive) override;
    framework::EString EmptyText() const override;    // "END OF STEPS"
    framework::EString DeletePrompt() const override; // "DELETE STEP?"
    framework::EString DeletedText() const override;  // "STEP DELETED"
    // The step browser's insertion: the first call asks for the step type
    // and edits the new step; a follow-up call after a gas step offers a
    // one-minute DURATION step. Null when nothing is inserted.
    framework::RootObject* CreateItem(bool first) override;

    // The type offered first (0: the first the filter admits).
    uint16_t LastType() const { return lastType_; }
    void SetLastType(uint16_t classId) { lastType_ = classId; }
    bool DelayPending() const { return delayPending_; }
    void SetDelayPending(bool on) { delayPending_ = on; }

private:
    uint16_t lastType_ = 0;
    bool delayPending_ = false;
};

// A name as the script writes it: a double quote would end the quoted name
// early and a control character would break the line, so both are replaced.
framework::EString ScriptSafeName(const framework::EString& name);

class Sequence : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 5259;
    static constexpr uint32_t kDayS = 86400;
    static constexpr int32_t kMaxRepeat = 100;

    Sequence(); // "0", no steps, timer start 1 January of this year
    ~Sequence() override;

    framework::EString Describe(uint32_t flags) const override;
    // Script form with 0x4000, the property listing otherwise.
    void Print(framework::TextOutput& channel, uint32_t flags) const override;
    framework::EString PrintText(uint32_t flags) const;
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    // The property list "SEQUENCE PROPERTIES" (names unique within the list
    // being edited).
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    ActionList& Steps() { return steps_; }
    const ActionList& Steps() const { return steps_; }
    void AddStep(BasicAction* step);
    int StepCount() const { return steps_.Count(); }

    CCPattern ccInput, ccOutput;
    bool timerEnabled = false;
    uint32_t TimerStart() const { return timerStart_; }
    void SetTimerStart(uint32_t s) { timerStart_ = s; }
    uint32_t TimerDelta() const { return timerDelta_; }
    // A delta of 0 becomes one day.
    void SetTimerDelta(uint32_t s) { timerDelta_ = s == 0 ? kDayS : s; }
    int32_t RepeatCount() const { return repeatCount_; }
    void SetRepeatCount(int32_t n) { repeatCount_ = n < 0 ? 0 : n > kMaxRepeat ? kMaxRepeat : n; }

    // Seconds until the timer's next start after `now`: a whole delta, never
    // 0, exactly at a start.
    uint32_t SecondsToNextStart(uint32_t now) const;
    // Minutes of the DURATION steps from `step` (the first step when null),
    // with or without it, forwards or backwards.
    float DurationMinutes(const BasicAction* step, bool inclusive, bool forward) const;

    // Runs the steps on the action task (an EXECSEQ).
    void Run(ActionModule& module, SequenceList& list);

private:
    ActionList steps_;
    uint32_t timerStart_ = 0;
    uint32_t timerDelta_ = kDayS;
    int32_t repeatCount_ = 1;
};

} // namespace actions

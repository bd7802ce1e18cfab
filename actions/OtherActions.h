// The remaining action types: MANUAL (flows and generator set directly),
// PURGE, STANDBY, DURATION (a wait inside a sequence), EXECSEQ (run a
// stored sequence), SELOUTPUT (output A or B) and SETCCOUTPUT (the
// contact-closure outputs).
#pragma once

#include "actions/BasicAction.h"
#include "actions/CCPattern.h"

namespace actions {

// Holds the requested gas, flows and ozone setting together with a little display state. Execute
// applies the request to the plant and ValueText reports it, either as set or as it is at present.
class ManualAction : public BasicAction {
public:
    // PlausibleRemembered downcasts by this id, so each action type needs an id of its own.
    static constexpr uint16_t kClassId = classid::kManual;

    ManualAction(); // ZERO, no flows, generator off
    ManualAction(int origin, int32_t gas, float sourceLpm, float diluentLpm, int32_t ozoneMode,
                 float ozoneValue);
    // Copies the measure flag and display state as well, so a Clone behaves exactly like its
    // original.
    ManualAction(const ManualAction& other) = default;

    framework::EString Describe(uint32_t flags) const override;
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    BasicAction* Clone() const override { return new ManualAction(*this); }
    void Execute(ActionModule& module) override;
    framework::EString ValueText(int kind, uint32_t flags) const override;
    bool HasNextComponent() const override;
    void NextComponent() override;

    int32_t Gas() const { return gas_; }
    float SourceFlow() const { return sourceLpm_; }
    float DiluentFlow() const { return diluentLpm_; }
    int32_t OzoneMode() const { return ozoneMode_; }
    float OzoneValue() const { return ozoneValue_; }
    // Asks for ozone measurement in modes other than bench. It takes effect only in Execute, when
    // no source gas runs and the photometer option is fitted.
    void SetMeasure(bool on) { measure_ = on; }
    void SetGas(int32_t gas) { gas_ = gas; }
    // Only stores the request; the private overload with the same name is the one that drives the
    // plant.
    void SetFlows(float sourceLpm, float diluentLpm) {
        sourceLpm_ = sourceLpm;
        diluentLpm_ = diluentLpm;
    }
    // Mode and value are set together because the mode decides the value's unit.
    void SetOzone(int32_t mode, float value) {
        ozoneMode_ = mode;
        ozoneValue_ = value;
    }

private:
    void SetFlows(ActionModule& m, int source);

    int32_t gas_ = 100;
    float sourceLpm_ = 0.0f;
    float diluentLpm_ = 0.0f;
    // One of the o3mode constants from kOff to kBench; the stored number is an unchecked 16-bit
    // value until PlausibleRemembered sees it.
    int32_t ozoneMode_ = o3mode::kOff;
    // Drive in mV for the constant mode, ozone in ppb for the other modes, and unused while the
    // mode is off.
    float ozoneValue_ = 0.0f;
    // Neither serialized nor described, so it is lost when the action is stored and loaded.
    bool measure_ = false;
    // Component of the present source that is shown: 0 for the first, i for more[i - 1]. It can
    // outlast a change of source, so readers must check it against the count.
    int32_t displayIndex_ = 0;
    // Set by NextComponent and not cleared by the methods here; it stops ValueText from computing
    // the set concentration for gas_.
    bool indexMoved_ = false;
};

// Has no settings of its own, so the base class's text and archive form are enough.
class PurgeAction : public BasicAction {
public:
    static constexpr uint16_t kClassId = classid::kPurge;
    explicit PurgeAction(int origin = origin::kLocal) : BasicAction(kClassId, origin) {}
    BasicAction* Clone() const override { return new PurgeAction(*this); }
    void Execute(ActionModule& module) override;
};

// Carries no values either; what it does is fixed in Execute.
class StandbyAction : public BasicAction {
public:
    static constexpr uint16_t kClassId = classid::kStandby;
    explicit StandbyAction(int origin = origin::kLocal) : BasicAction(kClassId, origin) {}
    BasicAction* Clone() const override { return new StandbyAction(*this); }
    void Execute(ActionModule& module) override;
};

// Holds the thread that executes it until the time is up or a newer action arrives, which is how
// it spaces the steps of a sequence.
class DelayAction : public BasicAction {
public:
    static constexpr uint16_t kClassId = classid::kDuration;
    explicit DelayAction(int origin = origin::kLocal, float minutes = 1.0f)
        : BasicAction(kClassId, origin), minutes_(minutes) {}
    framework::EString Describe(uint32_t flags) const override;
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    BasicAction* Clone() const override { return new DelayAction(*this); }
    void Execute(ActionModule& module) override;
    float Minutes() const { return minutes_; }

private:
    // May be fractional. Execute copes with zero, negative and non-finite values, so no check is
    // made when it is set or loaded.
    float minutes_;
};

// Refers to a sequence by name alone and owns nothing of it, so the name may be set before such a
// sequence exists.
class ExecSeqAction : public BasicAction {
public:
    static constexpr uint16_t kClassId = classid::kExecSeq;
    explicit ExecSeqAction(int origin = origin::kLocal,
                           const framework::EString& name = framework::EString("0"))
        : BasicAction(kClassId, origin), name_(name) {}
    framework::EString Describe(uint32_t flags) const override;
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    BasicAction* Clone() const override { return new ExecSeqAction(*this); }
    void Execute(ActionModule& module) override;
    const framework::EString& SequenceName() const { return name_; }
    void SetSequenceName(const framework::EString& name) { name_ = name; }

private:
    framework::EString name_;
};

// Keeps the wanted output and hands it to the module when executed; the valves are not touched
// here.
class SelectOutputAction : public BasicAction {
public:
    static constexpr uint16_t kClassId = classid::kSelectOutput;
    explicit SelectOutputAction(int origin = origin::kLocal, int32_t output = kOutputA)
        : BasicAction(kClassId, origin), output_(output) {}
    framework::EString Describe(uint32_t flags) const override;
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    BasicAction* Clone() const override { return new SelectOutputAction(*this); }
    void Execute(ActionModule& module) override;
    int32_t Output() const { return output_; }
    void SetOutput(int32_t output) { output_ = output; }

private:
    // Expected to be kOutputA or kOutputB, but stored without a check.
    int32_t output_;
};

class CCOutputAction : public BasicAction {
public:
    static constexpr uint16_t kClassId = classid::kCCOutput;
    explicit CCOutputAction(int origin = origin::kLocal, CCPattern pattern = {})
        : BasicAction(kClassId, origin), pattern_(pattern) {}
    framework::EString Describe(uint32_t flags) const override;
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    BasicAction* Clone() const override { return new CCOutputAction(*this); }
    void Execute(ActionModule& module) override;
    const CCPattern& Pattern() const { return pattern_; }

private:
    // Held by value, so clones can be changed independently. It carries both the bits and whether
    // they are to be applied.
    CCPattern pattern_;
};

} // namespace actions

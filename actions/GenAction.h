// GenAction ("GENERATE"): a concentration of one gas, zero air or ozone at
// a total flow; and the gas-phase titration actions built on it: GptAction
// ("GPT"), GptZAction ("GPTZ", the NO reference with the generator off) and
// GptPresetAction ("GPTPS", the generator set up on the photometer).
#pragma once

#include "actions/ActionPlant.h"
#include "actions/BasicAction.h"

namespace actions {

class GenAction : public BasicAction {
public:
    static constexpr uint16_t kClassId = classid::kGenerate;

    GenAction(); // origin 1, 0 PPB of ZERO, default flow
    GenAction(int origin, const GasEntry& target, float totalLpm);
    GenAction(const GenAction& other) = default;

    framework::EString Describe(uint32_t flags) const override;
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    // The target, then the total flow.
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    BasicAction* Clone() const override { return new GenAction(*this); }
    void Execute(ActionModule& module) override;
    framework::EString ValueText(int kind, uint32_t flags) const override;
    bool HasNextComponent() const override;
    void NextComponent() override;

    const ActionConc& Target() const { return target_; }
    void SetTarget(const GasEntry& e) { target_.first = e; }
    float TotalFlow() const { return totalLpm_; } // -1.0: TARGET_FLOW
    void SetTotalFlow(float lpm) { totalLpm_ = lpm; }
    int DisplayIndex() const { return displayIndex_; }
    void SetDisplayIndex(int i) { displayIndex_ = i; }
    bool OzoneOn() const { return ozoneOn_; }
    void SetOzoneOn(bool on) { ozoneOn_ = on; }

protected:
    GenAction(uint16_t classId, int origin, const GasEntry& target, float totalLpm);
    // The flow text ("%0.*f" with 3 decimals remote, "%0.*f LPM" otherwise),
    // empty for the default flow.
    framework::EString FlowText(uint32_t flags) const;
    // The target's text with the option bits B of the value texts.
    static uint32_t TextOptions(uint32_t flags);

private:
    void ExecuteOzone(ActionModule& m, float flow);
    void ExecuteGas(ActionModule& m, float flow);

    ActionConc target_;
    float totalLpm_ = -1.0f;
    int32_t displayIndex_ = 0;
    bool ozoneOn_ = true;
};

class GptAction : public GenAction {
public:
    static constexpr uint16_t kClassId = classid::kGpt;

    GptAction(); // origin 1, 0 PPB NO, 0 PPB O3, default flow
    GptAction(int origin, const GasEntry& no, const GasEntry& ozone, float totalLpm);
    GptAction(const GptAction& other) = default;

    framework::EString Describe(uint32_t flags) const override;
    void Serialize(framework::Archive& archive) override;
    // The NO target, the ozone target, then the total flow.
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    BasicAction* Clone() const override { return new GptAction(*this); }
    void Execute(ActionModule& module) override;
    framework::EString ValueText(int kind, uint32_t flags) const override;
    bool HasNextComponent() const override { return false; }
    void NextComponent() override {}

    const ActionConc& Ozone() const { return ozone_; }
    void SetOzone(const GasEntry& e) { ozone_.first = e; }

protected:
    GptAction(uint16_t classId, int origin, const GasEntry& no, const GasEntry& ozone,
              float totalLpm);

private:
    void ExecutePreset(ActionModule& m, int source, float diluent, float sourceFlow, float total);
    void ExecuteTitration(ActionModule& m, int source, float diluent, float sourceFlow, float total,
                          int mode);

    ActionConc ozone_;
};

class GptZAction : public GptAction {
public:
    static constexpr uint16_t kClassId = classid::kGptZ;
    GptZAction();
    GptZAction(int origin, const GasEntry& no, const GasEntry& ozone, float totalLpm);
    BasicAction* Clone() const override { return new GptZAction(*this); }
};

class GptPresetAction : public GptAction {
public:
    static constexpr uint16_t kClassId = classid::kGptPreset;
    GptPresetAction();
    GptPresetAction(int origin, const GasEntry& no, const GasEntry& ozone, float totalLpm);
    BasicAction* Clone() const override { return new GptPresetAction(*this); }
};

} // namespace actions

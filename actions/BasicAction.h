// BasicAction: the base of every action (a change of the gas path and
// flows, a wait, a sequence run, an output choice), with the class ids,
// origins and value kinds the action types share.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/RootObject.h"
#include "ozone/GeneratorMessages.h"

#include <cstdint>

namespace actions {

class ActionModule;
class ActionPlant;

namespace classid {
constexpr uint16_t kGenerate = 32050;
constexpr uint16_t kGpt = 15403;
constexpr uint16_t kGptZ = 22200;
constexpr uint16_t kGptPreset = 18104;
constexpr uint16_t kPurge = 28938;
constexpr uint16_t kStandby = 29794;
constexpr uint16_t kDuration = 18450;
constexpr uint16_t kExecSeq = 20700;
constexpr uint16_t kSelectOutput = 23037;
constexpr uint16_t kCCOutput = 63453;
constexpr uint16_t kManual = 10679;
constexpr uint16_t kActionList = 48041;
constexpr uint16_t kSequence = 5259;
constexpr uint16_t kSequenceList = 4510;
} // namespace classid

// Who created an action.
namespace origin {
constexpr int kStartup = 0; // the start-up standby, alarms
constexpr int kLocal = 1;   // front panel, sequence step, class factory
constexpr int kTimer = 2;
constexpr int kContact = 3;
constexpr int kRemote = 4;
} // namespace origin

// ValueText kinds.
namespace valuekind {
constexpr int kGas = 0;
constexpr int kOzone = 1;
constexpr int kFlow = 2;
} // namespace valuekind

// Describe flag of the sequence script form: the remote form, with values
// written with the digits that read back the same step.
constexpr uint32_t kScriptForm = 0x00010000;

// Ozone generator modes (MANUAL's own, and the generate request's).
namespace o3mode {
constexpr int32_t kOff = static_cast<int32_t>(ozone::GenMode::Off);
constexpr int32_t kConst = static_cast<int32_t>(ozone::GenMode::Const);
constexpr int32_t kRef = static_cast<int32_t>(ozone::GenMode::Ref);
constexpr int32_t kBench = static_cast<int32_t>(ozone::GenMode::Bench);
} // namespace o3mode

// Outputs of SELOUTPUT.
constexpr int32_t kOutputA = 200;
constexpr int32_t kOutputB = 201;

// The text string of an action type's name (0 for an unknown class).
uint16_t TypeNameText(uint16_t classId);

class BasicAction : public framework::RootObject {
public:
    explicit BasicAction(uint16_t classId, int origin = origin::kLocal);
    BasicAction(const BasicAction& other);
    BasicAction& operator=(const BasicAction&) = delete;
    ~BasicAction() override;

    // The action type's name.
    framework::EString Describe(uint32_t flags) const override;
    // Class id only.
    void Serialize(framework::Archive& archive) override;

    virtual BasicAction* Clone() const = 0;
    virtual void Execute(ActionModule& module);
    // Kinds of valuekind; flag 0x8000 the actual value, 0x4000 the bare
    // value. "XXXX" unless a type says otherwise.
    virtual framework::EString ValueText(int kind, uint32_t flags) const;
    virtual bool HasNextComponent() const { return false; }
    virtual void NextComponent() {}

    int Origin() const { return origin_; }
    void SetOrigin(int origin) { origin_ = origin; }
    framework::EString TypeName(uint32_t flags) const;

    // Signalled once the action has executed (set only when the submitter
    // waits); not copied.
    framework::AMXSemaphore* Completion() const { return completion_; }
    void SetCompletion(framework::AMXSemaphore* done) { completion_ = done; }

private:
    int32_t origin_;
    framework::AMXSemaphore* completion_ = nullptr;
};

// Where the plant the actions run on is installed; Plant() gives the
// default answers for a bare instrument until one is.
framework::ModuleSlot<ActionPlant>& PlantSlot();
ActionPlant& Plant();

} // namespace actions

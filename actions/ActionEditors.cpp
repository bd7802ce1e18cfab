#include "actions/ActionEditors.h"

#include "actions/ActionModule.h"
#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "flow/FlowModule.h"
#include "framework/TextLookup.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/ui/FrontPanel.h"
#include "gas/GasEditors.h"
#include "gas/GasSources.h"
#include "ids/TextStrings.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace actions {
namespace {

namespace menuid = keyboard::menuid;

constexpr uint16_t kAutoCode = 200;
constexpr uint16_t kPurgeCode = 202;
constexpr uint32_t kTargetFlags = 0x78;
constexpr float kMaxFlowLpm = 20.0f;
constexpr float kMinFlowLpm = 0.01f;

namespace text = ::ids::text;

template <typename T> T* Variable(uint16_t id) {
    settings::SetupVariableList* vars = settings::Variables();
    return vars ? vars->Find<T>(id) : nullptr;
}

int32_t FactoryOptions() {
    auto* v = Variable<settings::IntegerVariable>(settings::varid::kFactoryOpt);
    return v ? v->Value() : 0;
}

float TargetFlow() {
    auto* v = Variable<settings::FloatVariable>(settings::varid::kTargetFlow);
    return v ? v->Value() : 2.0f;
}

// The capacity of the diluent group for zero air and ozone, of every
// controller otherwise; at most 20 LPM.
float MaxFlow(int32_t gas) {
    flow::MFControllerList* list = flow::Controllers();
    if (!list) return kMaxFlowLpm;
    const bool diluentOnly = gas == gascode::kZero || gas == gascode::kO3;
    const float capacity = list->Capacity(diluentOnly ? flow::group::kDiluent : flow::group::kAll);
    return capacity > kMinFlowLpm ? std::min(capacity, kMaxFlowLpm) : kMaxFlowLpm;
}

std::mutex gRememberedMutex;
// The front panel's last generation (0 PPB of ZERO at the default flow).
std::unique_ptr<GenAction> gRemembered = std::make_unique<GenAction>();

// An accepted edit becomes the remembered generation and is submitted.
void EditAndSubmitGeneration(ActionModule& module) {
    std::unique_ptr<GenAction> copy;
    {
        std::lock_guard<std::mutex> lock(gRememberedMutex);
        copy = std::make_unique<GenAction>(*gRemembered);
    }
    if (!EditGenAction(*copy)) return;
    auto submitted = std::make_unique<GenAction>(*copy);
    {
        std::lock_guard<std::mutex> lock(gRememberedMutex);
        gRemembered = std::move(copy);
    }
    module.Submit(submitted.release(), false);
}

} // namespace

bool EditGenAction(GenAction& action) {
    keyboard::KeyboardDriver* kb = keyboard::Driver();
    if (!kb) return false;
    const GasEntry& t = action.Target().first;
    GasConcEntry entry;
    entry.value = t.fraction;
    entry.unit = t.unit;
    entry.gas = t.gas;
    const int32_t options = FactoryOptions();
    gas::GasSourceList* sources = gas::Sources();
    if (!sources || !sources->GasAvailable(entry.gas, options)) entry.gas = gascode::kZero;
    if (!gas::EditConcEntry(*kb, entry, LookupText(text::kGenerate, 0), kTargetFlags,
                            gas::GenerationChoices(options)))
        return false;
    action.SetTarget(GasEntry{entry.value, entry.unit, entry.gas});
    return EditTotalFlow(action, entry.gas);
}

bool EditTotalFlow(GenAction& action, int32_t gas) {
    keyboard::KeyboardDriver* kb = keyboard::Driver();
    if (!kb) return false;
    const float high = MaxFlow(gas);
    float flow = action.TotalFlow() > 0.0f ? action.TotalFlow() : TargetFlow();
    flow = std::clamp(flow, kMinFlowLpm, high);
    if (edit::editNumber(*kb, flow, kMinFlowLpm, high, LookupText(text::kTotalFlow, 0),
                         LookupText(text::kLpm, 0), 3)) {
        action.SetTotalFlow(flow);
        return true;
    }
    const bool wasSet = action.TotalFlow() != -1.0f;
    action.SetTotalFlow(-1.0f);
    return wasSet;
}

void RunGenerateKey() {
    keyboard::KeyboardDriver* kb = keyboard::Driver();
    ActionModule* module = Module();
    if (!kb || !module) return;
    messages::SuspendDisplays();
    if (keyboard::RunWithCurrent(menuid::kMenuGenerate, kAutoCode)) {
        switch (keyboard::CurrentCode(menuid::kMenuGenerate)) {
        case kPurgeCode:
            module->Submit(new PurgeAction(origin::kLocal), false);
            break;
        case kAutoCode:
            EditAndSubmitGeneration(*module);
            break;
        default: // MAN and the GPT kinds: their editors are still missing
            break;
        }
    }
    edit::clearLine(*kb);
    messages::ResumeDisplays();
}

void AttachGenerateKey() {
    frontpanel::ModifyFrontPanelHooks(
        [](frontpanel::FrontPanelHooks& hooks) { hooks.generate = &RunGenerateKey; });
}

} // namespace actions

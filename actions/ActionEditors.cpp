#include "actions/ActionEditors.h"

#include "actions/ActionModule.h"
#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "actions/RememberedActions.h"
#include "actions/SequenceList.h"
#include "flow/FlowModule.h"
#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "frontpanel/edit/Beeper.h"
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

namespace actions {
namespace {

namespace menuid = frontpanel::keyboard::menuid;

// "GENERATE" codes.
constexpr uint16_t kAutoCode = 200;
constexpr uint16_t kManualCode = 201;
constexpr uint16_t kPurgeCode = 202;
constexpr uint16_t kGptCode = 203;
constexpr uint16_t kGptPresetCode = 204;
constexpr uint16_t kGptZCode = 48410;

constexpr uint32_t kTargetFlags = 0x78;
constexpr uint32_t kGptFlags = 0x38;
constexpr uint32_t kDuringGptFlag = 0x100;
constexpr int32_t kOzoneOptions = 0x22;
constexpr int32_t kDualOutputOption = 0x80;
constexpr float kMaxFlowLpm = 20.0f;
constexpr float kMinFlowLpm = 0.01f;
constexpr float kMaxDriveMv = 5000.0f;
constexpr float kMaxOzonePpb = 9999.9f;
constexpr int kWaitMs = 1000;
constexpr int kGasKey = 0;
constexpr int kEnterKey = 6;
constexpr int kExitKey = 7;

namespace text = ::ids::text;

// Null when there is no variable list or the lookup finds nothing, so each caller brings its own
// default.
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
    // A capacity of 0.01 or less counts as unknown and gives 20, which also keeps the upper limit
    // above the lower one, as std::clamp requires. A capacity of 30 gives 20; 12 stays 12.
    return capacity > kMinFlowLpm ? std::min(capacity, kMaxFlowLpm) : kMaxFlowLpm;
}

// "TOTAL FLOW": ENTR keeps the flow; EXIT goes back to the default flow,
// which counts as a change only when the flow was set.
bool EditTotalFlow(frontpanel::keyboard::KeyboardDriver& kb, GenAction& action, int32_t gas) {
    const float high = MaxFlow(gas);
    float flow = action.TotalFlow() > 0.0f ? action.TotalFlow() : TargetFlow();
    flow = std::clamp(flow, kMinFlowLpm, high);
    if (frontpanel::edit::editNumber(kb, flow, kMinFlowLpm, high,
                                     framework::LookupText(text::kTotalFlow, 0),
                                     framework::LookupText(text::kLpm, 0), 3)) {
        action.SetTotalFlow(flow);
        return true;
    }
    const bool wasSet = action.TotalFlow() != -1.0f;
    action.SetTotalFlow(-1.0f);
    return wasSet;
}

bool EditEntry(frontpanel::keyboard::KeyboardDriver& kb, GasEntry& e,
               const framework::EString& label, uint32_t flags, const gas::ConcChoices& choices) {
    gas::GasConcEntry entry;
    entry.value = e.fraction;
    entry.unit = e.unit;
    entry.gas = e.gas;
    if (!gas::EditConcEntry(kb, entry, label, flags, choices)) return false;
    e = GasEntry{entry.value, entry.unit, entry.gas};
    return true;
}

// "CAL GAS TYPE:%S": the first key steps through the gases (wrapping);
// EXIT beeps when the gas was stepped.
bool ChooseGas(frontpanel::keyboard::KeyboardDriver& kb, int32_t& gas) {
    std::vector<int32_t> gases = gas::SourceGasChoices().gases;
    if (gases.empty()) gases.push_back(gascode::kZero);
    auto at = std::find(gases.begin(), gases.end(), gas);
    size_t i = at == gases.end() ? 0 : static_cast<size_t>(at - gases.begin());
    bool stepped = false;
    kb.clearLabels(kGasKey + 1, kEnterKey - 1);
    for (;;) {
        const framework::EString name = Plant().GasName(gases[i]);
        kb.setLabel(kGasKey, name);
        kb.setLabel(kEnterKey, text::kEnter);
        kb.setLabel(kExitKey, text::kExit);
        framework::EString line;
        framework::FormatText(line, text::kCalGasType, 0, name);
        frontpanel::edit::showLine(kb, line);
        const int key = kb.waitKey(kWaitMs);
        if (key == frontpanel::keyboard::KeyboardDriver::kEnded) return false;
        if (key == kGasKey) {
            i = (i + 1) % gases.size();
            stepped = true;
        } else if (key == kEnterKey) {
            gas = gases[i];
            return true;
        } else if (key == kExitKey) {
            if (stepped) frontpanel::edit::Beep();
            return false;
        }
    }
}

// A flow of one controller group, 0 to its capacity with its precision.
bool EditGroupFlow(frontpanel::keyboard::KeyboardDriver& kb, float& lpm, uint16_t group,
                   uint16_t label) {
    flow::MFControllerList* list = flow::Controllers();
    const float high = list ? list->Capacity(group) : kMaxFlowLpm;
    const int decimals = list ? list->Precision(group) : 3;
    float value = std::clamp(lpm, 0.0f, std::max(high, 0.0f));
    if (!frontpanel::edit::editNumber(kb, value, 0.0f, std::max(high, 0.0f),
                                      framework::LookupText(label, 0),
                                      framework::LookupText(text::kLpm, 0), decimals))
        return false;
    lpm = value;
    return true;
}

std::unique_ptr<GptAction> MakeTitration(uint16_t code, const GptAction& from) {
    const GasEntry& no = from.Target().first;
    const GasEntry& o3 = from.Ozone().first;
    const float flow = from.TotalFlow();
    if (code == kGptZCode) return std::make_unique<GptZAction>(origin::kLocal, no, o3, flow);
    if (code == kGptPresetCode)
        return std::make_unique<GptPresetAction>(origin::kLocal, no, o3, flow);
    return std::make_unique<GptAction>(origin::kLocal, no, o3, flow);
}

// The edited copy of the chosen kind, remembered on acceptance; null when
// the edit was cancelled or the code is not an edited kind.
std::unique_ptr<BasicAction> EditChoice(RememberedActions& remembered, uint16_t code) {
    switch (code) {
    case kAutoCode: {
        std::unique_ptr<GenAction> copy = remembered.Generation();
        if (!EditGenAction(*copy)) return nullptr;
        remembered.Remember(*copy);
        return copy;
    }
    case kManualCode: {
        std::unique_ptr<ManualAction> copy = remembered.Manual();
        if (!EditManualAction(*copy)) return nullptr;
        remembered.Remember(*copy);
        return copy;
    }
    case kGptCode:
    case kGptZCode:
    case kGptPresetCode: {
        std::unique_ptr<GptAction> copy = MakeTitration(code, *remembered.Titration());
        if (!EditGptAction(*copy)) return nullptr;
        remembered.Remember(*copy);
        return copy;
    }
    default:
        return nullptr;
    }
}

bool SequencesExist(SequenceList& list) {
    if (!list.AcquireShared(0)) return false;
    const bool any = list.Count() > 0;
    list.ReleaseShared();
    return any;
}

} // namespace

bool EditGenAction(GenAction& action) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (!kb) return false;
    GasEntry target = action.Target().first;
    const int32_t options = FactoryOptions();
    gas::GasSourceList* sources = gas::Sources();
    if (!sources || !sources->GasAvailable(target.gas, options)) target.gas = gascode::kZero;
    if (!EditEntry(*kb, target, framework::LookupText(text::kGenerate, 0), kTargetFlags,
                   gas::GenerationChoices(options)))
        return false;
    action.SetTarget(target);
    return EditTotalFlow(*kb, action, target.gas);
}

bool EditGptAction(GptAction& action) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (!kb) return false;
    const framework::EString label = framework::LookupText(TypeNameText(action.ClassId()), 0);
    const std::vector<int32_t> units = gas::GenerationChoices(FactoryOptions()).units;
    GasEntry no = action.Target().first;
    no.gas = gascode::kNO;
    if (!EditEntry(*kb, no, label, kGptFlags, {{gascode::kNO}, units})) return false;
    action.SetTarget(no);
    GasEntry o3 = action.Ozone().first;
    o3.gas = gascode::kO3;
    const uint32_t o3Flags = kGptFlags | (action.ClassId() == classid::kGptZ ? kDuringGptFlag : 0u);
    if (!EditEntry(*kb, o3, label, o3Flags, {{gascode::kO3}, units})) return false;
    action.SetOzone(o3);
    return EditTotalFlow(*kb, action, gascode::kNO);
}

bool EditManualAction(ManualAction& action) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (!kb) return false;
    const int32_t options = FactoryOptions();
    int32_t gas = action.Gas();
    gas::GasSourceList* sources = gas::Sources();
    if (!sources || !sources->GasAvailable(gas, options)) gas = gascode::kZero;
    if (!ChooseGas(*kb, gas)) return false;
    float source = action.SourceFlow();
    float diluent = action.DiluentFlow();
    if (!EditGroupFlow(*kb, source, flow::group::kSource, text::kCalGasFlow) ||
        !EditGroupFlow(*kb, diluent, flow::group::kDiluent, text::kDiluentFlow))
        return false;
    action.SetGas(gas);
    action.SetFlows(source, diluent);
    if (!(options & kOzoneOptions)) return true;
    if (!frontpanel::keyboard::RunWithCurrent(menuid::kMenuO3GenMode,
                                              static_cast<uint16_t>(action.OzoneMode())))
        return false;
    const int32_t mode = frontpanel::keyboard::CurrentCode(menuid::kMenuO3GenMode);
    if (mode < o3mode::kOff || mode > o3mode::kBench) return false;
    if (mode == o3mode::kOff) {
        action.SetOzone(mode, action.OzoneValue());
        return true;
    }
    const bool drive = mode == o3mode::kConst;
    const float high = drive ? kMaxDriveMv : kMaxOzonePpb;
    float value = std::clamp(action.OzoneValue(), 0.0f, high);
    if (!frontpanel::edit::editNumber(*kb, value, 0.0f, high,
                                      framework::LookupText(text::kO3GenSetPoint, 0),
                                      framework::LookupText(drive ? text::kMv : text::kPpb, 0), 1))
        return false;
    action.SetOzone(mode, value);
    return true;
}

bool EditSelectOutput(SelectOutputAction& action) {
    if (!frontpanel::keyboard::RunWithCurrent(menuid::kMenuSelectOutput,
                                              static_cast<uint16_t>(action.Output())))
        return false;
    const int32_t output = frontpanel::keyboard::CurrentCode(menuid::kMenuSelectOutput);
    if (output != kOutputA && output != kOutputB) return false;
    action.SetOutput(output);
    return true;
}

// The choice runs over a copy of the names, so no lock on the sequences
// is held while the operator chooses.
bool EditExecSeq(ExecSeqAction& action, SequenceList& sequences) {
    framework::NamedObjectList names;
    if (!sequences.AcquireShared(SequenceList::kAccessMs)) return false;
    for (Sequence* s : sequences.Members<Sequence>())
        names.Append(new framework::NamedObject(s->PrimaryName(), 0));
    sequences.ReleaseShared();
    if (names.Count() == 0) return false;
    auto named = [](void* item) {
        return static_cast<framework::NamedObject*>(static_cast<framework::RootObject*>(item));
    };
    framework::NamedObjectIterator it(&names);
    void* at = it.First();
    while (at && named(at)->PrimaryName() != action.SequenceName())
        at = it.Next();
    if (!at) it.First();
    if (!names.SelectItem(it, framework::LookupText(text::kExecuteSequence, 0))) return false;
    framework::NamedObject* chosen = it.Current() ? named(it.Current()) : nullptr;
    if (!chosen) return false;
    action.SetSequenceName(chosen->PrimaryName());
    return true;
}

bool RunGenerateChoice(ActionModule& module, RememberedActions& remembered, uint16_t code) {
    if (code == kPurgeCode) return module.Submit(new PurgeAction(origin::kLocal), false);
    std::unique_ptr<SelectOutputAction> output;
    if (FactoryOptions() & kDualOutputOption) {
        output = std::make_unique<SelectOutputAction>(origin::kLocal, kOutputA);
        if (!EditSelectOutput(*output)) output.reset();
    }
    std::unique_ptr<BasicAction> action = EditChoice(remembered, code);
    if (!action) return false;
    if (output) module.Submit(output.release(), false);
    const bool queued = module.Submit(action.release(), false);
    remembered.Store();
    return queued;
}

void RunGenerateKey() {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    ActionModule* module = Module();
    RememberedActions* remembered = Remembered();
    if (!kb || !module || !remembered) return;
    frontpanel::messages::SuspendDisplays();
    if (frontpanel::keyboard::RunWithCurrent(menuid::kMenuGenerate, kAutoCode))
        RunGenerateChoice(*module, *remembered,
                          frontpanel::keyboard::CurrentCode(menuid::kMenuGenerate));
    frontpanel::edit::clearLine(*kb);
    frontpanel::messages::ResumeDisplays();
}

framework::EString FourthKeyLabel(ActionModule& module) {
    if (module.CurrentHasNextComponent()) return framework::LookupText(text::kNextComponent, 0);
    if (SequencesExist(module.Sequences())) return framework::LookupText(text::kSeqKey, 0);
    return framework::EString();
}

void RunFourthKey() {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    ActionModule* module = Module();
    if (!kb || !module) return;
    if (module->CurrentHasNextComponent()) {
        module->CurrentNextComponent();
        module->RestartConcDisplay();
        return;
    }
    RememberedActions* memory = Remembered();
    if (!memory || !SequencesExist(module->Sequences())) return;
    frontpanel::messages::SuspendDisplays();
    RememberedActions& remembered = *memory;
    std::unique_ptr<ExecSeqAction> copy = remembered.SequenceRun();
    if (EditExecSeq(*copy, module->Sequences())) {
        remembered.Remember(*copy);
        module->Submit(copy.release(), false);
        remembered.Store();
    }
    frontpanel::edit::clearLine(*kb);
    frontpanel::messages::ResumeDisplays();
}

void AttachGenerateKey() {
    frontpanel::ModifyFrontPanelHooks([](frontpanel::FrontPanelHooks& hooks) {
        hooks.generate = &RunGenerateKey;
        hooks.fourthKeyLabel = [] {
            ActionModule* m = Module();
            return m ? FourthKeyLabel(*m) : framework::EString();
        };
        hooks.fourthKey = &RunFourthKey;
    });
}

} // namespace actions

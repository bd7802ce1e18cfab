// The front-panel edits of the action types, as the step browser of a
// sequence opens them (and the main screen, for GENERATE).
#include "actions/ActionEditors.h"
#include "actions/ActionModule.h"
#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "actions/SequenceEditors.h"
#include "actions/SequenceList.h"
#include "flow/FlowModule.h"
#include "framework/DoubleListIterator.h"
#include "framework/Format.h"
#include "framework/FrontPanel.h"
#include "framework/TextLookup.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "gas/GasEditors.h"
#include "gas/GasSourceList.h"
#include "gas/GasSources.h"
#include "ids/TextStrings.h"

#include <algorithm>
#include <vector>

namespace actions {
namespace {

namespace menuid = keyboard::menuid;
namespace text = ::ids::text;
using keyboard::KeyboardDriver;

constexpr uint32_t kUnitOnlyFlags = 0x38;  // value, unit, unit decimals; no gas key
constexpr uint32_t kDuringGptFlag = 0x100; // "DURING GPT" after the prompt
constexpr float kMaxDelayMinutes = 120.0f;
constexpr float kMaxConstDriveMv = 5000.0f;
constexpr float kMaxSetPointPpb = 9999.9f;
constexpr int kWaitMs = 1000;

EString Text(uint16_t id) {
    return LookupText(id, 0);
}

int32_t Options() {
    ActionModule* m = Module();
    return m ? m->FactoryOptions() : 0;
}

// One entry of a fixed gas edited for its value and unit.
bool EditFixedGas(KeyboardDriver& kb, const GasEntry& in, GasEntry& out, const EString& label,
                  uint32_t flags) {
    GasConcEntry entry;
    entry.value = in.fraction;
    entry.unit = in.unit;
    entry.gas = in.gas;
    gas::ConcChoices choices = gas::GenerationChoices(Options());
    choices.gases = {in.gas};
    if (!gas::EditConcEntry(kb, entry, label, flags, choices)) return false;
    out = GasEntry{entry.value, entry.unit, in.gas};
    return true;
}

// The gases MANUAL offers: those the sources hold, and zero air.
std::vector<int32_t> ManualGases() {
    std::vector<int32_t> gases = gas::GenerationChoices(Options()).gases;
    gases.erase(std::remove(gases.begin(), gases.end(), gascode::kO3), gases.end());
    if (std::find(gases.begin(), gases.end(), gascode::kZero) == gases.end())
        gases.insert(gases.begin(), gascode::kZero);
    return gases;
}

// "CAL GAS TYPE:%S": the first key steps the gas; false on EXIT.
bool ChooseManualGas(KeyboardDriver& kb, int32_t& gas) {
    const std::vector<int32_t> gases = ManualGases();
    size_t k = 0;
    for (size_t i = 0; i < gases.size(); ++i)
        if (gases[i] == gas) k = i;
    bool stepped = false;
    kb.clearLabels(1, 5);
    for (;;) {
        const EString name = Plant().GasName(gases[k]);
        kb.setLabel(0, name);
        kb.setLabel(panel::kEnterKey, text::kEnter);
        kb.setLabel(panel::kExitKey, text::kExit);
        EString line;
        FormatText(line, text::kCalGasType, 0, name);
        edit::showLine(kb, line);
        const int key = kb.waitKey(kWaitMs);
        if (key == 0) {
            k = (k + 1) % gases.size();
            stepped = true;
        } else if (key == panel::kEnterKey) {
            gas = gases[k];
            return true;
        } else if (key == panel::kExitKey || key == panel::kEnded) {
            if (stepped && key == panel::kExitKey && panel::Get()) panel::Get()->Beep();
            return false;
        }
    }
}

float GroupCapacity(uint16_t mask) {
    flow::MFControllerList* list = flow::Controllers();
    return list ? list->Capacity(mask) : 0.0f;
}

int GroupPrecision(uint16_t mask) {
    flow::MFControllerList* list = flow::Controllers();
    return list ? list->Precision(mask) : 3;
}

} // namespace

bool GenAction::Edit(EditContext*, uint32_t) {
    return EditGenAction(*this);
}

bool GptAction::Edit(EditContext*, uint32_t) {
    KeyboardDriver* kb = keyboard::Driver();
    if (!kb) return false;
    const EString label = TypeName(0);
    GasEntry no, ozone;
    if (!EditFixedGas(*kb, Target().first, no, label, kUnitOnlyFlags)) return false;
    const uint32_t ozoneFlags = kUnitOnlyFlags | (ClassId() == classid::kGptZ ? kDuringGptFlag : 0);
    if (!EditFixedGas(*kb, Ozone().first, ozone, label, ozoneFlags)) return false;
    SetTarget(no);
    SetOzone(ozone);
    return EditTotalFlow(*this, no.gas);
}

bool ManualAction::Edit(EditContext*, uint32_t) {
    KeyboardDriver* kb = keyboard::Driver();
    if (!kb) return false;
    int32_t gas = gas_;
    if (!gas::Sources() || !gas::Sources()->GasAvailable(gas, Options())) gas = gascode::kZero;
    if (!ChooseManualGas(*kb, gas)) return false;
    float source = std::clamp(sourceLpm_, 0.0f, GroupCapacity(flow::group::kSource));
    if (!edit::editNumber(*kb, source, 0.0f, GroupCapacity(flow::group::kSource),
                          Text(text::kCalGasFlow), Text(text::kLpm),
                          GroupPrecision(flow::group::kSource)))
        return false;
    float diluent = std::clamp(diluentLpm_, 0.0f, GroupCapacity(flow::group::kDiluent));
    if (!edit::editNumber(*kb, diluent, 0.0f, GroupCapacity(flow::group::kDiluent),
                          Text(text::kDiluentFlow), Text(text::kLpm),
                          GroupPrecision(flow::group::kDiluent)))
        return false;
    int32_t mode = o3mode::kOff;
    float value = 0.0f;
    constexpr int32_t kOzoneOptions = 0x22;
    if (Options() & kOzoneOptions) {
        if (!keyboard::RunWithCurrent(menuid::kMenuO3GenMode, static_cast<uint16_t>(ozoneMode_)))
            return false;
        mode = keyboard::CurrentCode(menuid::kMenuO3GenMode);
        if (mode < o3mode::kOff || mode > o3mode::kBench) mode = o3mode::kOff;
        if (mode != o3mode::kOff) {
            const bool drive = mode == o3mode::kConst;
            const float high = drive ? kMaxConstDriveMv : kMaxSetPointPpb;
            value = std::clamp(ozoneValue_, 0.0f, high);
            if (!edit::editNumber(*kb, value, 0.0f, high, Text(text::kGenSetPoint),
                                  Text(drive ? text::kMv : text::kPpb), 1))
                return false;
        }
    }
    gas_ = gas;
    sourceLpm_ = source;
    diluentLpm_ = diluent;
    ozoneMode_ = mode;
    ozoneValue_ = value;
    return true;
}

bool DelayAction::Edit(EditContext*, uint32_t) {
    KeyboardDriver* kb = keyboard::Driver();
    if (!kb) return false;
    float minutes = std::clamp(minutes_, 0.0f, kMaxDelayMinutes);
    if (!edit::editNumber(*kb, minutes, 0.0f, kMaxDelayMinutes, TypeName(0), Text(text::kMin), 1))
        return false;
    minutes_ = minutes;
    return true;
}

// Chooses among the sequences of the list being edited (the stored list,
// under shared access, when none is).
bool ExecSeqAction::Edit(EditContext*, uint32_t) {
    SequenceList* list = EditedSequenceList();
    bool shared = false;
    if (!list) {
        ActionModule* m = Module();
        if (!m || !m->Sequences().AcquireShared(SequenceList::kAccessMs)) return false;
        list = &m->Sequences();
        shared = true;
    }
    bool chosen = false;
    if (list->Count() > 0) {
        DoubleListIterator it(list);
        if (Sequence* now = list->Find(name_)) it.Find(static_cast<RootObject*>(now));
        chosen = list->SelectItem(it, Text(text::kExecuteSequence));
        if (chosen)
            name_ = static_cast<Sequence*>(static_cast<RootObject*>(it.Current()))->PrimaryName();
    }
    if (shared) list->ReleaseShared();
    return chosen;
}

bool SelectOutputAction::Edit(EditContext*, uint32_t) {
    if (!keyboard::RunWithCurrent(menuid::kMenuSelectOutput, static_cast<uint16_t>(output_)))
        return false;
    const int32_t chosen = keyboard::CurrentCode(menuid::kMenuSelectOutput);
    if (chosen != kOutputA && chosen != kOutputB) return false;
    output_ = chosen;
    return true;
}

bool CCOutputAction::Edit(EditContext*, uint32_t) {
    KeyboardDriver* kb = keyboard::Driver();
    return kb &&
           EditPattern(*kb, pattern_, Text(text::kSetCcOutputEnable), Text(text::kSetCcOutput));
}

} // namespace actions

#include "ozone/OzoneMenus.h"

#include "framework/EditContext.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/TextLookup.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageModule.h"
#include "gas/GasCodes.h"
#include "gas/Gases.h"
#include "ids/TextStrings.h"
#include "io/tables/CalPoint.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneModule.h"
#include "ozone/OzoneVariables.h"
#include "settings/Settings.h"

#include <mutex>

namespace ozone {
namespace {

using keyboard::EMenuItem;
using keyboard::KeyboardDriver;
namespace menuid = keyboard::menuid;

constexpr int kExitKey = 7;
constexpr float kAdjustDriveMv = 2500.0f;
constexpr int kNoticeMs = 2000;

namespace text = ::ids::text;

std::mutex gHooksMutex;
OzoneMenuHooks gHooks;

OzoneMenuHooks Hooks() {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    return gHooks;
}

KeyboardDriver* Kb() {
    return keyboard::Driver();
}

EString Text(uint16_t id) {
    return LookupText(id, 0);
}

// A setup variable's own front-panel editor, with a label.
bool EditVariable(uint16_t id, uint16_t labelText) {
    settings::SetupVariableList* vars = settings::Variables();
    settings::SetupVariable* v = vars ? vars->FindVariable(id) : nullptr;
    if (!v) return false;
    EditContext label(Text(labelText));
    return v->Edit(&label, 0);
}

// ADJ: the displays run while the lamp holds 2500 mV until EXIT.
void Adjust() {
    KeyboardDriver* kb = Kb();
    if (!kb) return;
    kb->clearLabels(0, 6);
    messages::ResumeDisplays();
    FixedDrive(kAdjustDriveMv);
    for (;;) {
        kb->setLabel(kExitKey, text::kExit);
        const int key = kb->waitKey(0);
        if (key == kExitKey || key == KeyboardDriver::kEnded) break;
    }
    messages::SuspendDisplays();
    StandbyDrive();
}

// PNTS: the points are browsed on a copy, so the generator's lock is not
// held while the operator edits; a changed copy replaces them and is
// stored with "STORING O3 CAL. POINTS".
void BrowsePoints() {
    KeyboardDriver* kb = Kb();
    if (!kb) return;
    MemoryArchive image;
    WithCalibrationPoints([&](CalPointList& points) { points.StoreTo(image); });
    CalPointList copy;
    MemoryArchive source(image.bytes());
    if (!copy.LoadFrom(source)) return;
    const uint32_t flags = fmtflags::kBrowseInsert | fmtflags::kBrowseDelete |
                           fmtflags::kBrowseEdit | fmtflags::kBrowseNumbers;
    if (!copy.Edit(nullptr, flags)) return;
    MemoryArchive edited;
    copy.StoreTo(edited);
    WithCalibrationPoints([&](CalPointList& points) {
        MemoryArchive in(edited.bytes());
        points.LoadFrom(in);
    });
    edit::showPromptText(*kb, text::kStoringPoints, edit::prompt::kClearKeys);
    StoreCalibrationPoints();
    kernel::Sleep(kNoticeMs);
}

// BCAL: the bench-calibration code, then "O3 PHOTOMETER BENCH CAL".
void BenchMenu() {
    KeyboardDriver* kb = Kb();
    if (!kb) return;
    float code = 0.0f;
    if (!edit::editNumber(*kb, code, 0.0f, 999.0f, Text(text::kEnterPassword), EString(), 0))
        return;
    const OzoneMenuHooks h = Hooks();
    if (!h.benchCode || !h.benchCode(static_cast<int>(code + 0.5f))) {
        edit::showPromptText(*kb, text::kInvalidPassword,
                             edit::prompt::kClearKeys | edit::prompt::kPause2s);
        return;
    }
    if (keyboard::EMenu* menu = keyboard::FindMenu(menuid::kMenuPhotometerBenchCal))
        menu->run(0, 0);
}

void Visible(uint16_t item, bool (*fitted)()) {
    keyboard::AttachUpdate(
        item, [fitted](EMenuItem& i) { i.setVisibility(keyboard::ShownIf(fitted())); });
}

bool NoDefined() {
    return gas::FindGas(gas::code::kNO) != nullptr;
}

} // namespace

void AttachOzoneMenus(OzoneMenuHooks hooks) {
    {
        std::lock_guard<std::mutex> lock(gHooksMutex);
        gHooks = std::move(hooks);
    }
    using keyboard::AttachAction;
    using keyboard::EActionMenuItem;
    Visible(menuid::kItemSourceGasO3, &GeneratorFitted);
    Visible(menuid::kItemO3GenModeRef, &ReferenceDetectorFitted);
    Visible(menuid::kItemO3GasPhot, &PhotometerFitted);
    Visible(menuid::kItemO3GenModeBnch, &PhotometerFitted);
    Visible(menuid::kItemGenerateGpt, [] { return NoDefined() && GeneratorFitted(); });
    Visible(menuid::kItemGenerateGptz, [] { return NoDefined() && GeneratorFitted(); });
    Visible(menuid::kItemGenerateGptps, [] { return NoDefined() && PhotometerFitted(); });
    AttachAction(menuid::kItemO3GasMode,
                 [](EActionMenuItem&) { EditVariable(kVarO3GenMode, text::kGenMode); });
    AttachAction(menuid::kItemO3GasAdj, [](EActionMenuItem&) { Adjust(); });
    AttachAction(menuid::kItemO3GenCalPnts, [](EActionMenuItem&) { BrowsePoints(); });
    AttachAction(menuid::kItemO3PhotometerBcal, [](EActionMenuItem&) { BenchMenu(); });
    AttachAction(menuid::kItemPhotometerBenchCalEdit, [](EActionMenuItem&) {
        EditVariable(kVarO3Slope, text::kSlope);
        EditVariable(kVarO3Offset, text::kOffset);
    });
}

} // namespace ozone

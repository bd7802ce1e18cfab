/*
 * Connects the ozone items of the front-panel menus to their operations and runs the dialogues
 * behind them. AttachOzoneMenus stores the hooks, then binds visibility rules and actions; a
 * chosen item later runs its function, which holds the caller in its own key loop or editor until
 * the operator leaves. Lamp drive changes go out through FixedDrive, StandbyDrive and the
 * benchOzone hook, and calibration points through WithCalibrationPoints. Adjust and
 * BenchCalibration resume the displays for their loop and suspend them again before returning,
 * while TakeBenchPoint does the reverse inside that loop.
 */
#include "ozone/OzoneMenus.h"

#include "framework/EditContext.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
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
#include "remote/VTRProtocol.h"
#include "remote/ports/Ports.h"
#include "settings/Settings.h"

#include <mutex>

namespace ozone {
namespace {

using frontpanel::keyboard::EMenuItem;
using frontpanel::keyboard::KeyboardDriver;
namespace menuid = frontpanel::keyboard::menuid;
using frontpanel::edit::Text;

constexpr int kExitKey = 7;
constexpr float kAdjustDriveMv = 2500.0f;
constexpr int kNoticeMs = 2000;

namespace text = ::ids::text;

// Guards gHooks, which AttachOzoneMenus writes and Hooks reads.
std::mutex gHooksMutex;
OzoneMenuHooks gHooks;

// Returns a copy, so the caller runs a hook after the mutex is released and a slow hook cannot
// block AttachOzoneMenus. Before anything is attached the copy holds an empty benchOzone, and
// callers have to test for that.
OzoneMenuHooks Hooks() {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    return gHooks;
}

KeyboardDriver* Kb() {
    return frontpanel::keyboard::Driver();
}

// A setup variable's own front-panel editor, with a label.
bool EditVariable(uint16_t id, uint16_t labelText) {
    settings::SetupVariableList* vars = settings::Variables();
    settings::SetupVariable* v = vars ? vars->FindVariable(id) : nullptr;
    // A missing variable gives the same false as an editor that reports false, so BenchCalibration
    // ends in both cases without submitting ozone.
    if (!v) return false;
    framework::EditContext label(Text(labelText));
    return v->Edit(&label, 0);
}

// ADJ: the displays run while the lamp holds 2500 mV until EXIT.
void Adjust() {
    KeyboardDriver* kb = Kb();
    if (!kb) return;
    kb->clearLabels(0, 6);
    frontpanel::messages::ResumeDisplays();
    // This only queues the command; the generator's task sets the lamp while the loop below
    // already waits for keys.
    FixedDrive(kAdjustDriveMv);
    for (;;) {
        kb->setLabel(kExitKey, text::kExit);
        const int key = kb->waitKey(0);
        // An ended keyboard leaves the loop just as EXIT does, so the standby drive below is
        // requested on both ways out and the lamp is not left at the adjusting drive.
        if (key == kExitKey || key == KeyboardDriver::kEnded) break;
    }
    frontpanel::messages::SuspendDisplays();
    StandbyDrive();
}

// PNTS: the points are browsed on a copy, so the generator's lock is not
// held while the operator edits; a changed copy replaces them and is
// stored with "STORING O3 CAL. POINTS".
void BrowsePoints() {
    KeyboardDriver* kb = Kb();
    if (!kb) return;
    framework::MemoryArchive image;
    // The lock is held only while the list is written to the memory image; loading the copy and
    // editing it happen after this call has returned.
    WithCalibrationPoints([&](io::CalPointList& points) { points.StoreTo(image); });
    io::CalPointList copy;
    framework::MemoryArchive source(image.Bytes());
    if (!copy.LoadFrom(source)) return;
    const uint32_t flags = framework::fmtflags::kBrowseInsert | framework::fmtflags::kBrowseDelete |
                           framework::fmtflags::kBrowseEdit | framework::fmtflags::kBrowseNumbers;
    // Without a true result from the editor nothing is replaced and nothing is written to storage.
    if (!copy.Edit(nullptr, flags)) return;
    framework::MemoryArchive edited;
    copy.StoreTo(edited);
    // The whole list is replaced in one step under the lock, so other users of
    // WithCalibrationPoints see either the old list or the edited one.
    WithCalibrationPoints([&](io::CalPointList& points) {
        framework::MemoryArchive in(edited.Bytes());
        points.LoadFrom(in);
    });
    frontpanel::edit::showPromptText(*kb, text::kStoringPoints,
                                     frontpanel::edit::prompt::kClearKeys);
    // Called after WithCalibrationPoints has returned, because it takes the generator's lock
    // itself. The sleep that follows keeps the notice readable even when storing is quick.
    StoreCalibrationPoints();
    framework::kernel::Sleep(kNoticeMs);
}

// BCAL: the bench-calibration code, then "O3 PHOTOMETER BENCH CAL".
void BenchMenu() {
    KeyboardDriver* kb = Kb();
    if (!kb) return;
    float code = 0.0f; // never pre-filled with the code
    if (!frontpanel::edit::editNumber(*kb, code, 0.0f, 999.0f, Text(text::kEnterPassword),
                                      framework::EString(), 0))
        return;
    const int32_t bench = IntVar(kVarBcalCode, -1); // a missing code opens nothing
    // Adding 0.5 before the cast rounds the entered float to the nearest whole number: 41.999
    // becomes 42.499 and then 42, where a plain cast would give 41.
    if (bench < 0 || static_cast<int32_t>(code + 0.5f) != bench) {
        frontpanel::edit::showPromptText(*kb, text::kInvalidPassword,
                                         frontpanel::edit::prompt::kClearKeys |
                                             frontpanel::edit::prompt::kPause2s);
        return;
    }
    if (frontpanel::keyboard::EMenu* menu =
            frontpanel::keyboard::FindMenu(menuid::kMenuPhotometerBenchCal))
        menu->Run(0, 0);
}

// The choices of "BENCH CAL": the kind of point, the mode text and whether
// the generator makes the ozone.
struct BenchChoice {
    uint16_t item;
    bool span;
    uint16_t modeText;
    bool generate;
};
// The first two rows have the generator make the ozone, the last two leave it to an external
// source. ChooseBench returns pointers into this table, which stay valid because it has static
// storage.
constexpr BenchChoice kBenchChoices[] = {
    {menuid::kItemBenchCalZero, false, text::kBcalZero, true},
    {menuid::kItemBenchCalSpan, true, text::kBcalSpan, true},
    {menuid::kItemBenchCalXzro, false, text::kBcalXzro, false},
    {menuid::kItemBenchCalXspn, true, text::kBcalXspn, false},
};
constexpr int kPointKey = 2;
constexpr int kBenchWaitMs = 1000;

// Menu items are identified by number here, but the menu reports its current choice as a code; 0
// stands for an item that was not found.
uint16_t ItemCode(uint16_t item) {
    const EMenuItem* i = frontpanel::keyboard::FindItem(item);
    return i ? i->Code() : 0;
}

// Null when cancelled.
const BenchChoice* ChooseBench() {
    if (!frontpanel::keyboard::RunWithCurrent(menuid::kMenuBenchCal,
                                              ItemCode(menuid::kItemBenchCalZero)))
        return nullptr;
    const uint16_t code = frontpanel::keyboard::CurrentCode(menuid::kMenuBenchCal);
    // Code 0 is excluded because ItemCode also gives 0 for a missing item; without the test an
    // unset choice would match the first row whose item does not exist.
    for (const BenchChoice& c : kBenchChoices)
        if (code != 0 && ItemCode(c.item) == code) return &c;
    return nullptr;
}

// Sends nothing when there is no main protocol or it is not a VTRProtocol, as the cast then gives
// null; the calibration goes on without the remote message.
void MainReply(const framework::EString& text) {
    if (auto* p = dynamic_cast<remote::VTRProtocol*>(remote::ports::MainProtocol()))
        p->Reply('C', text);
}

// ZERO or SPAN in the loop: the actual value (a span's edited from
// O3_BCAL_SET, a zero's 0), confirmed, then the new slope and offset.
void TakeBenchPoint(KeyboardDriver& kb, bool span) {
    frontpanel::messages::SuspendDisplays();
    float actual = 0.0f;
    bool entered = true;
    if (span) {
        actual = FloatVar(kVarO3BcalSet, 400.0f);
        float low = 0.1f, high = 10000.0f;
        // The limits set above are the fallback should the variable supply no range of its own.
        FloatRange(kVarO3BcalSet, low, high);
        entered = frontpanel::edit::editNumber(kb, actual, low, high, Text(text::kActualConc),
                                               Text(text::kPpb), 1);
    }
    // The calibration itself runs as the last operand. A cancelled entry or any answer but yes
    // stops the evaluation before it, so neither changes a value nor shows the message; only a
    // rejected result does.
    if (entered &&
        frontpanel::keyboard::Confirm(Text(text::kAreYouSure), false) ==
            frontpanel::keyboard::answer::kYes &&
        !ComputeBenchCalibration(span, actual))
        frontpanel::edit::showPromptText(kb, text::kInvalidConcentration,
                                         frontpanel::edit::prompt::kBeep |
                                             frontpanel::edit::prompt::kClearKeys |
                                             frontpanel::edit::prompt::kPause2s);
    frontpanel::messages::ResumeDisplays();
}

// The fitting is asked for inside the update callback, not at attachment, so a later change of the
// factory options shows at the item's next update.
void Visible(uint16_t item, bool (*fitted)()) {
    frontpanel::keyboard::AttachUpdate(
        item, [fitted](EMenuItem& i) { i.SetVisibility(frontpanel::keyboard::ShownIf(fitted())); });
}

bool NoDefined() {
    return gas::FindGas(gas::code::kNO) != nullptr;
}

} // namespace

void BenchCalibration() {
    KeyboardDriver* kb = Kb();
    if (!kb) return;
    const BenchChoice* choice = ChooseBench();
    if (!choice) return;
    // A cancelled target ends the calibration before anything is submitted.
    if (choice->span && choice->generate && !EditVariable(kVarO3BcalSet, text::kTargetConc)) return;
    // Read after the editor, so a changed O3_BCAL_SET counts at once. With 400 stored, SPAN
    // submits 400 with the generator on, XSPN submits 400 with it idle, and both zero choices
    // submit 0.
    const float target = choice->span ? FloatVar(kVarO3BcalSet, 400.0f) : 0.0f;
    const OzoneMenuHooks h = Hooks();
    if (h.benchOzone) h.benchOzone(target, choice->generate);
    frontpanel::messages::ResumeDisplays();
    if (auto* modes = frontpanel::messages::ModeManager())
        modes->SetModeText(choice->modeText, frontpanel::messages::modeid::kBenchCal, false);
    const char* kind = choice->span ? "SPAN" : "ZERO";
    MainReply(framework::FormatString("START BENCH %s CALIBRATION", kind));
    // The labels are set again on every pass, since taking a point puts other keys on the screen.
    // A wait that times out after a second matches neither key and simply starts the next pass.
    for (;;) {
        kb->setLabel(kPointKey, choice->span ? text::kSpan : text::kZero);
        kb->clearLabels(3, 4);
        kb->setLabel(kExitKey, text::kExit);
        const int key = kb->waitKey(kBenchWaitMs);
        if (key == kExitKey || key == KeyboardDriver::kEnded) break;
        if (key == kPointKey) TakeBenchPoint(*kb, choice->span);
    }
    // The concentration is read before standby is requested, so the message reports the bench
    // output and not the standby state. It is NaN while the photometer is not measuring.
    MainReply(framework::FormatString("FINISH BENCH %s CALIBRATION, CONC=%0.1f", kind,
                                      ReportedConcentrationPpb()));
    const CalibrationUi ui = PanelCalibrationUi();
    if (ui.standby) ui.standby();
    if (auto* modes = frontpanel::messages::ModeManager())
        modes->ClearMode(frontpanel::messages::modeid::kBenchCal);
    frontpanel::messages::SuspendDisplays();
}

void AttachOzoneMenus(OzoneMenuHooks hooks) {
    {
        std::lock_guard<std::mutex> lock(gHooksMutex);
        // Stored before the items are attached below, so an action chosen right after its
        // attachment already finds the hook.
        gHooks = std::move(hooks);
    }
    using frontpanel::keyboard::AttachAction;
    using frontpanel::keyboard::EActionMenuItem;
    Visible(menuid::kItemSourceGasO3, &GeneratorFitted);
    Visible(menuid::kItemO3GenModeRef, &ReferenceDetectorFitted);
    Visible(menuid::kItemO3GasPhot, &PhotometerFitted);
    Visible(menuid::kItemO3GenModeBnch, &PhotometerFitted);
    // Visible takes a plain function pointer, so these lambdas must not capture anything; the gas
    // list is searched anew at each update.
    Visible(menuid::kItemGenerateGpt, [] { return NoDefined() && GeneratorFitted(); });
    Visible(menuid::kItemGenerateGptz, [] { return NoDefined() && GeneratorFitted(); });
    Visible(menuid::kItemGenerateGptps, [] { return NoDefined() && PhotometerFitted(); });
    AttachStepSuppressionMenu();
    AttachAction(menuid::kItemO3GasMode,
                 [](EActionMenuItem&) { EditVariable(kVarO3GenMode, text::kGenMode); });
    AttachAction(menuid::kItemO3GasAdj, [](EActionMenuItem&) { Adjust(); });
    AttachAction(menuid::kItemO3GenCalPnts, [](EActionMenuItem&) { BrowsePoints(); });
    AttachAction(menuid::kItemO3PhotometerBcal, [](EActionMenuItem&) { BenchMenu(); });
    AttachAction(menuid::kItemPhotometerBenchCalCal, [](EActionMenuItem&) { BenchCalibration(); });
    AttachAction(menuid::kItemPhotometerBenchCalEdit, [](EActionMenuItem&) {
        // The result is not looked at: leaving the slope editor without a change still opens the
        // offset editor.
        EditVariable(kVarO3Slope, text::kSlope);
        EditVariable(kVarO3Offset, text::kOffset);
    });
}

} // namespace ozone

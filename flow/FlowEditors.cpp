/*
 * Runs the operator's front-panel edits of flow controllers, their calibration tables and single
 * calibration points. AttachFlowMenus registers small handlers with the keyboard module; when a
 * menu line is drawn or edited, its handler looks up the current controller list or point again
 * and passes it to a text function or an edit function. Controller edits follow one pattern: take
 * an EditHold, edit a local value, apply it only if it differs, then call StoreProperties. The
 * table editor works on a private copy while the drive and valve are switched to bank 1. The
 * controller list must exist before AttachFlowMenus, or the configuration menu gets no handlers.
 */
#include "flow/FlowEditors.h"

#include "flow/FlowModule.h"
#include "framework/AMXSemaphore.h"
#include "framework/EditContext.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/FrontPanel.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "ids/TextStrings.h"
#include "io/channels/AnalogChannels.h"
#include "io/channels/DigitalChannels.h"
#include "io/tables/CalPoint.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"

#include <mutex>

namespace flow {

namespace {

using frontpanel::keyboard::EMenu;
using frontpanel::keyboard::EMenuItem;
using frontpanel::keyboard::KeyboardDriver;
namespace menuid = frontpanel::keyboard::menuid;
using frontpanel::edit::LabelOf;
using frontpanel::edit::Text;

// Timeout handed to waitKey by the table editor; each pass of its loop also redraws the line and
// writes the outputs again.
constexpr int kWaitMs = 1000;
constexpr int kExitKey = 7;
// Bit 6 of the option word that the factoryOptions hook returns. While it is clear, the flow
// correction line stays hidden in the properties menu.
constexpr int32_t kFlowCorrectionOption = 0x40;
constexpr int kNoticeMs = 2000;

namespace text = ::ids::text;

// Guards gHooks and stays locked while the hook runs. The mutex is not recursive, so a
// factoryOptions hook must not call AttachFlowMenus.
std::mutex gHooksMutex;
FlowMenuHooks gHooks;

int32_t FactoryOptionsNow() {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    // Without a hook the options read as 0, which leaves every option bit clear.
    return gHooks.factoryOptions ? gHooks.factoryOptions() : 0;
}

// Gives a text id, not a string; the format functions and setLabel take it as it is.
uint16_t OnOff(bool on) {
    return on ? text::kOn : text::kOff;
}

// Holds "MFCM" for one edit; the editors wait at most ten seconds for it.
class EditHold {
public:
    // Waiting can fail after the timeout, and the constructor does not report it. Callers must
    // test Held() before touching the list. The list has to outlive this object, because only a
    // reference to its semaphore is kept.
    explicit EditHold(MFControllerList& list) : lock_(list.EditLock()) {
        held_ = lock_.AcquireWait(MFControllerList::kEditTimeoutMs) == framework::amx::kOk;
    }
    ~EditHold() {
        // Releasing without having acquired would give back a hold that belongs to another
        // activity.
        if (held_) lock_.Release();
    }
    // A copy would release the same semaphore a second time.
    EditHold(const EditHold&) = delete;
    EditHold& operator=(const EditHold&) = delete;
    bool Held() const { return held_; }

private:
    framework::AMXSemaphore& lock_;
    bool held_ = false;
};

// Without a storage the change is kept in memory only, and the callers still report it as changed.
void StoreProperties(MFControllerList& list) {
    if (storage::FileSystem* fs = list.Storage()) list.Store(*fs, true);
}

// ---------------------------------------------------------------------------
// "MFC CONFIGURATION"

framework::EString ConfigurationText(MFControllerList& list, EMenuItem& item) {
    // The menu item's name doubles as the format string, so the arguments in each case must match
    // the placeholders of that item's text.
    const char* format = item.Name(0).c_str();
    switch (item.Id()) {
    case menuid::kItemMfcConfigurationAutoCalEnable:
        return framework::FormatString(format, OnOff(list.AutoCalEnabled()));
    case menuid::kItemMfcConfigurationAutoCalPeriod:
        return framework::FormatString(format, list.AutoCalPeriodMinutes());
    case menuid::kItemMfcConfigurationAutoCalDwell:
        return framework::FormatString(format, list.AutoCalDwellSeconds());
    case menuid::kItemMfcConfigurationAutoCalLimit:
        return framework::FormatString(format, list.AutoCalLimitPercent());
    case menuid::kItemMfcConfigurationCalibrateNow:
        return item.Name(0);
    default:
        break;
    }
    // Any other id is taken as a controller entry, found by the item's code. When no controller
    // has that code, the plain item name is shown.
    const MFController* c = list.Find(item.Code());
    return c ? c->MenuText(0) : item.Name(0);
}

void CalibrateNow(MFControllerList& list) {
    if (KeyboardDriver* kb = frontpanel::keyboard::Driver()) {
        frontpanel::edit::showPromptText(*kb, text::kCalibrating,
                                         frontpanel::edit::prompt::kClearKeys);
        // Keeps the notice on the display for two seconds before the calibration starts; the
        // caller's EditHold stays taken for that time too.
        framework::kernel::Sleep(kNoticeMs);
    }
    list.ZeroCalibrate(ZeroCalKind::Manual);
}

// Edits one line of the configuration menu and returns true if something changed. The driver is
// dereferenced without a test, so the caller has to check that it exists, as the handler in
// AttachConfigurationMenu does. The label is formatted before the hold is taken, from the values
// as they are at that moment.
bool EditConfiguration(MFControllerList& list, EMenu& menu, EMenuItem& item) {
    KeyboardDriver& kb = *frontpanel::keyboard::Driver();
    const framework::EString label = LabelOf(ConfigurationText(list, item));
    EditHold hold(list);
    if (!hold.Held()) return false;
    bool changed = false;
    switch (item.Id()) {
    case menuid::kItemMfcConfigurationAutoCalEnable: {
        bool on = list.AutoCalEnabled();
        // The editor changes the local copy, which is then compared with the list. Confirming the
        // old setting therefore counts as no change and writes nothing to storage.
        changed = frontpanel::edit::editOnOff(kb, on, label, Text(text::kOff), Text(text::kOn)) &&
                  on != list.AutoCalEnabled();
        if (changed) list.SetAutoCalEnabled(on);
        break;
    }
    case menuid::kItemMfcConfigurationAutoCalPeriod: {
        float v = list.AutoCalPeriodMinutes();
        // The order of the three conditions matters: the setter runs only after a confirmed edit
        // with a new value, and its own result decides whether anything is stored. The upper bound
        // of 10080 minutes is 7 x 24 x 60, seven days.
        changed = frontpanel::edit::editNumber(kb, v, 1.0f, 10080.0f, label, Text(text::kMin), 0) &&
                  v != list.AutoCalPeriodMinutes() && list.SetAutoCalPeriodMinutes(v);
        break;
    }
    case menuid::kItemMfcConfigurationAutoCalDwell: {
        int32_t v = list.AutoCalDwellSeconds();
        changed = frontpanel::edit::editIntegerDigits(kb, v, 1, 120, label, Text(text::kSec)) &&
                  v != list.AutoCalDwellSeconds() && list.SetAutoCalDwellSeconds(v);
        break;
    }
    case menuid::kItemMfcConfigurationAutoCalLimit: {
        float v = list.AutoCalLimitPercent();
        changed =
            frontpanel::edit::editNumber(kb, v, 1.0f, 10.0f, label, Text(text::kPercent), 0) &&
            v != list.AutoCalLimitPercent() && list.SetAutoCalLimitPercent(v);
        break;
    }
    case menuid::kItemMfcConfigurationCalibrateNow:
        CalibrateNow(list);
        // Starting a calibration edits no setting here, so nothing is stored and the menu is told
        // that nothing changed.
        return false;
    default:
        // A controller entry opens that controller's own property menu. EditProperty stores its
        // changes itself, so the store below is bypassed.
        if (MFController* c = list.Find(item.Code())) return RunMfcProperties(*c);
        return false;
    }
    (void)menu;
    if (changed) StoreProperties(list);
    return changed;
}

// One entry per controller after the five settings lines.
void AddControllerItems(EMenu& menu, MFControllerList& list) {
    for (MFController* c : list.Members<MFController>()) {
        // Skips controllers that already have a line, so attaching the menus again does not add
        // duplicates.
        if (menu.findItem(c->Id())) continue;
        // The controller's id is passed twice, and ConfigurationText and EditConfiguration later
        // find the controller again through the item's Code().
        auto* item = new EMenuItem("%S:%0.*f LPM", c->Id(), c->Id());
        item->SetOwner(&menu);
        menu.Items().Append(item);
    }
}

// ---------------------------------------------------------------------------
// "MFC PROPERTIES" (the second context word is the controller's code)

framework::EString PropertyText(MFController& c, EMenuItem& item) {
    // As in ConfigurationText, the item name is the format. The controller's name is the first
    // argument in each case, and the range line also passes the precision ahead of the value it
    // applies to.
    const char* format = item.Name(0).c_str();
    const framework::EString& name = c.Name(0);
    switch (item.Id()) {
    case menuid::kItemMfcPropertiesFlowRange:
        return framework::FormatString(format, name, c.Precision(), c.FullScaleLpm());
    case menuid::kItemMfcPropertiesFlowCorrection:
        return framework::FormatString(
            format, name, OnOff((c.GroupFlags() & MFController::kFlowCorrection) != 0));
    case menuid::kItemMfcPropertiesSlope:
        return framework::FormatString(format, name, c.Slope());
    case menuid::kItemMfcPropertiesOffset:
        return framework::FormatString(format, name, c.Offset());
    case menuid::kItemMfcPropertiesSensorOffset:
        return framework::FormatString(format, name, c.SensorOffsetMv());
    case menuid::kItemMfcPropertiesPrecision:
        return framework::FormatString(format, name, c.Precision());
    default:
        return framework::FormatString(format, name);
    }
}

// Edits a by-value copy and compares it with `out`, which still holds the old number at that
// point. Callers can therefore pass the same variable as value and as result: with v = 1.0,
// entering 1.0 again returns false, while entering 1.1 sets v to 1.1 and returns true.
bool EditFloat(KeyboardDriver& kb, float value, float low, float high,
               const framework::EString& label, const framework::EString& unit, int decimals,
               float& out) {
    if (!frontpanel::edit::editNumber(kb, value, low, high, label, unit, decimals) || value == out)
        return false;
    out = value;
    return true;
}

// Edits one property of one controller, with the same hold, compare, apply and store sequence as
// EditConfiguration. It needs an existing keyboard driver, which its caller checks.
bool EditProperty(MFControllerList& list, MFController& c, EMenuItem& item) {
    KeyboardDriver& kb = *frontpanel::keyboard::Driver();
    const framework::EString label = LabelOf(PropertyText(c, item));
    // Leaves before the hold is taken, because EditControllerTable takes its own hold and stores
    // the result itself.
    if (item.Id() == menuid::kItemMfcPropertiesTable) return EditControllerTable(c);
    EditHold hold(list);
    if (!hold.Held()) return false;
    bool changed = false;
    float v = 0.0f;
    switch (item.Id()) {
    case menuid::kItemMfcPropertiesFlowRange:
        v = c.FullScaleLpm();
        // The range is edited only after an explicit yes. With another answer `changed` stays
        // false, so nothing is applied or stored.
        if (frontpanel::keyboard::Confirm(Text(text::kEditRange), false) !=
            frontpanel::keyboard::answer::kYes)
            break;
        changed = EditFloat(kb, v, 0.01f, 20.0f, label, Text(text::kLpm), 3, v);
        if (changed) c.SetFullScaleLpm(v);
        break;
    case menuid::kItemMfcPropertiesFlowCorrection: {
        bool on = (c.GroupFlags() & MFController::kFlowCorrection) != 0;
        // Remembers the flag as it was before the edit, since `on` is overwritten by the editor.
        const bool was = on;
        changed = frontpanel::edit::editOnOff(kb, on, label, Text(text::kOff), Text(text::kOn)) &&
                  on != was;
        if (changed)
            c.SetGroupFlags(on ? c.GroupFlags() | MFController::kFlowCorrection
                               : c.GroupFlags() & ~MFController::kFlowCorrection);
        break;
    }
    case menuid::kItemMfcPropertiesSlope:
        v = c.Slope();
        changed = EditFloat(kb, v, 0.5f, 1.5f, label, framework::EString(), 3, v);
        if (changed) c.SetSlope(v);
        break;
    case menuid::kItemMfcPropertiesOffset:
        v = c.Offset();
        changed = EditFloat(kb, v, -1.0f, 1.0f, label, Text(text::kLpm), 3, v);
        if (changed) c.SetOffset(v);
        break;
    case menuid::kItemMfcPropertiesSensorOffset: {
        // The permitted offset is a share of the drive's full scale, using the automatic
        // calibration limit. With 5000 mV and a limit of 2 percent, the editor accepts -100 to 100
        // mV.
        const float limit = c.DriveFullScaleMv() * list.AutoCalLimitPercent() / 100.0f;
        v = c.SensorOffsetMv();
        changed = EditFloat(kb, v, -limit, limit, label, Text(text::kMv), 1, v);
        if (changed) c.SetSensorOffsetMv(v);
        break;
    }
    case menuid::kItemMfcPropertiesPrecision: {
        int32_t p = c.Precision();
        changed = frontpanel::edit::editIntegerDigits(kb, p, 0, MFController::kMaxPrecision, label,
                                                      framework::EString()) &&
                  p != c.Precision();
        if (changed) c.SetPrecision(p);
        break;
    }
    default:
        break;
    }
    if (changed) StoreProperties(list);
    return changed;
}

MFController* ControllerOf(EMenu& menu) {
    MFControllerList* list = Controllers();
    // The second context word is the controller id that RunMfcProperties passed to Run. The result
    // is null without a list or when no controller has that id, so callers must test it.
    return list ? list->Find(static_cast<uint16_t>(menu.Context(1))) : nullptr;
}

// ---------------------------------------------------------------------------
// The table editor

class TableEdit {
public:
    // The table is edited in copy_, so abandoning the session leaves the controller's table as it
    // was. Either channel pointer may be null, in which case editing works without that output.
    explicit TableEdit(MFController& c)
        : c_(c), copy_(c.Table()), drive_(c.Hardware().drive), valve_(c.Hardware().valve) {}

    bool Run(KeyboardDriver& kb) {
        if (drive_) drive_->selectSource(1);
        if (valve_) valve_->selectSource(1);
        GetOutput();
        const bool saved = Loop(kb);
        // The order matters on the way out: the drive goes to 0 and the valve closes on bank 1,
        // the controller is switched off, and only then does bank 0 take over. Switching back
        // earlier would let bank 0 act before the controller is off.
        flowOn_ = false;
        GetOutput();
        c_.Off();
        if (drive_) drive_->selectSource(0);
        if (valve_) valve_->selectSource(0);
        return saved;
    }

private:
    bool Loop(KeyboardDriver& kb) {
        for (;;) {
            Draw(kb);
            const int key = kb.waitKey(kWaitMs);
            // When the keyboard session ends there is no question about saving, and edits made so
            // far are dropped with the copy.
            if (key == KeyboardDriver::kEnded) return false;
            if (key == 0 && index_ > 0)
                --index_;
            else if (key == 1 && index_ < copy_.Count() - 1)
                ++index_;
            else if (key == 2)
                EditX(kb);
            else if (key == 3)
                EditY(kb);
            else if (key == 4)
                flowOn_ = !flowOn_;
            else if (key == 5)
                Print();
            else if (key == kExitKey && Leave(kb))
                return saved_;
            // Runs after each handled key and also when no branch matched. A new point, an edited
            // drive value or a toggled flow therefore reaches the outputs at once.
            GetOutput();
        }
    }

    void Draw(KeyboardDriver& kb) {
        // The same limits as in Loop decide whether the previous and next labels appear, so a
        // label is offered only where its key has an effect.
        kb.SetLabelIf(0, text::kPrev, index_ > 0);
        kb.SetLabelIf(1, text::kNext, index_ < copy_.Count() - 1);
        kb.setLabel(2, copy_.XAxis().name.Name(0));
        kb.setLabel(3, copy_.YAxis().name.Name(0));
        kb.setLabel(4, OnOff(flowOn_));
        kb.setLabel(5, text::kPrint);
        // Loop gives key 6 no action, so a label left over from another screen is removed.
        kb.clearLabel(6);
        kb.setLabel(kExitKey, text::kExit);
        frontpanel::edit::showLine(
            kb, framework::FormatString(Text(text::kTableLine).c_str(), c_.Name(0), index_,
                                        copy_.XPrecision(), copy_.XAt(index_), copy_.YPrecision(),
                                        copy_.YAt(index_)));
    }

    framework::EString AxisLabel(const io::LITable::Axis& axis) const {
        return framework::FormatString(axis.label.Name(0).c_str(), index_);
    }

    // Drive values are limited to the drive's full scale. The order of the points is not checked
    // here; Leave validates the whole table, so it may be inconsistent between edits.
    void EditX(KeyboardDriver& kb) {
        float x = copy_.XAt(index_);
        if (!frontpanel::edit::editNumber(kb, x, 0.0f, c_.DriveFullScaleMv(),
                                          AxisLabel(copy_.XAxis()), copy_.XAxis().unit.Name(0),
                                          copy_.XPrecision()))
            return;
        // Must come before SetX, since it compares with the stored value. The flag stays set even
        // if a later edit restores the original number, so leaving will still ask.
        changed_ = changed_ || x != copy_.XAt(index_);
        copy_.SetX(index_, x);
    }

    void EditY(KeyboardDriver& kb) {
        float y = copy_.YAt(index_);
        // Flows up to 20 percent above full scale are accepted: a 10 LPM controller takes points
        // from 0 to 12 LPM.
        if (!frontpanel::edit::editNumber(kb, y, 0.0f, 1.2f * c_.FullScaleLpm(),
                                          AxisLabel(copy_.YAxis()), copy_.YAxis().unit.Name(0),
                                          copy_.YPrecision()))
            return;
        changed_ = changed_ || y != copy_.YAt(index_);
        copy_.SetY(index_, y);
    }

    void Print() const {
        // Without panel services or a console the key does nothing. What gets printed is the
        // edited copy, including changes not yet saved.
        framework::panel::Services* p = framework::panel::Get();
        if (p && p->Console()) copy_.Print(*p->Console(), 0);
    }

    // The point's drive on bank 1 with the valve open while the flow is on.
    void GetOutput() const {
        // With the flow off the drive is written as 0 instead of the point's value, so moving
        // through the table then gives no flow. Writing to index 1 matches the source that Run
        // selected.
        if (drive_)
            drive_->setValue(flowOn_ ? copy_.XAt(index_) : 0.0f, 1, io::Force::No,
                             io::Calibrated::No);
        if (valve_) valve_->setState(flowOn_, 1, false);
    }

    // After a change: YES saves a valid table (an invalid one names its
    // failing segment and the editor stays), NO discards.
    bool Leave(KeyboardDriver& kb) {
        // True means the editor may close, not that something was saved; saved_ carries that to
        // Loop and on to EditControllerTable.
        if (!changed_) return true;
        if (frontpanel::keyboard::Confirm(Text(text::kSaveChanges), false) !=
            frontpanel::keyboard::answer::kYes)
            return true;
        if (!copy_.Validate()) {
            const int i = copy_.ErrorIndex();
            frontpanel::edit::showPrompt(
                kb, framework::FormatString(Text(text::kErrorAtEntry).c_str(), i, i + 1),
                frontpanel::edit::prompt::kClearKeys | frontpanel::edit::prompt::kPause2s);
            return false;
        }
        // The only place where the controller receives the edited table, reached only after a yes
        // and a successful validation.
        c_.SetTable(copy_);
        saved_ = true;
        return true;
    }

    MFController& c_;
    io::LITable copy_;
    io::AnaOutChannel* drive_;
    io::DigOutChannel* valve_;
    // Selected point, kept between 0 and Count() - 1 by the key tests in Loop.
    int index_ = 0;
    bool flowOn_ = false;
    bool changed_ = false;
    bool saved_ = false;
};

// ---------------------------------------------------------------------------
// The FLOW menu

void EditTargetFlow() {
    settings::SetupVariableList* vars = settings::Variables();
    // The variable runs its own editor; without a variable list or without this entry the key does
    // nothing.
    settings::SetupVariable* v = vars ? vars->FindVariable(settings::varid::kTargetFlow) : nullptr;
    if (v) v->Edit(nullptr, 0);
}

// The controllers' status lines; EDIT opens a controller's properties.
void BrowseStatus() {
    MFControllerList* list = Controllers();
    if (list) list->Edit(nullptr, framework::fmtflags::kBrowseEdit);
}

} // namespace

bool RunMfcConfiguration(uint32_t options) {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuMfcConfiguration);
    // The options become the menu's first context word, in which the refresh handler looks for
    // kShowAutoCalSettings.
    return menu && Controllers() && menu->Run(options, 0);
}

bool RunMfcProperties(MFController& controller) {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuMfcProperties);
    // The controller is handed over by id in the second context word, and the handlers find it
    // again through ControllerOf on each call.
    return menu && menu->Run(0, controller.Id());
}

// Takes the hold before the editor starts and keeps it until the properties are stored. The result
// is false when the hold times out, when the operator discards, or when nothing was changed.
bool EditControllerTable(MFController& controller) {
    KeyboardDriver* kb = frontpanel::keyboard::Driver();
    MFControllerList* list = Controllers();
    if (!kb || !list) return false;
    EditHold hold(*list);
    if (!hold.Held() || !TableEdit(controller).Run(*kb)) return false;
    StoreProperties(*list);
    return true;
}

namespace {

// Protects the pointer, not the point behind it. The point is used after the lock is released,
// which relies on EditCalPoint keeping gPoint set while its menu runs.
std::mutex gPointMutex;
io::CalPoint* gPoint = nullptr; // the point "GEN CAL POINT PROPERTIES" edits

io::CalPoint* EditedPoint() {
    std::lock_guard<std::mutex> lock(gPointMutex);
    return gPoint;
}

framework::EString PointText(const io::CalPoint& p, EMenuItem& item) {
    const char* format = item.Name(0).c_str();
    switch (item.Id()) {
    case menuid::kItemGenCalPointPropertiesDrive:
        return framework::FormatString(format, p.DriveMv());
    case menuid::kItemGenCalPointPropertiesDuration:
        return framework::FormatString(format, p.Minutes());
    default:
        // Ids other than drive and duration are shown, and edited in EditPointItem, as the on/off
        // line.
        return framework::FormatString(format, OnOff(p.Enabled()));
    }
}

// Changes the point in place and reports whether the value really differs. Unlike the controller
// edits it takes no EditHold and stores nothing; the result goes back through the menu.
bool EditPointItem(io::CalPoint& p, EMenuItem& item) {
    KeyboardDriver& kb = *frontpanel::keyboard::Driver();
    const framework::EString label = LabelOf(PointText(p, item));
    switch (item.Id()) {
    case menuid::kItemGenCalPointPropertiesDrive: {
        float mv = p.DriveMv();
        if (!frontpanel::edit::editNumber(kb, mv, 0.0f, 5000.0f, label, Text(text::kMv), 0) ||
            mv == p.DriveMv())
            return false;
        p.SetDriveMv(mv);
        return true;
    }
    case menuid::kItemGenCalPointPropertiesDuration: {
        float minutes = p.Minutes();
        if (!frontpanel::edit::editNumber(kb, minutes, 0.0f, 20.0f, label, Text(text::kMin), 1) ||
            minutes == p.Minutes())
            return false;
        p.SetMinutes(minutes);
        return true;
    }
    default: {
        bool on = p.Enabled();
        if (!frontpanel::edit::editOnOff(kb, on, label, Text(text::kOff), Text(text::kOn)) ||
            on == p.Enabled())
            return false;
        p.SetEnabled(on);
        return true;
    }
    }
}

void AttachCalPointMenu() {
    frontpanel::keyboard::AttachPropertyHandlers(
        menuid::kMenuGenCalPointProperties,
        [](EMenu&, EMenuItem& item, uint32_t) {
            io::CalPoint* p = EditedPoint();
            return p ? PointText(*p, item) : framework::EString();
        },
        [](EMenu&, EMenuItem& item, uint32_t) {
            io::CalPoint* p = EditedPoint();
            return p && frontpanel::keyboard::Driver() && EditPointItem(*p, item);
        });
    // Registers EditCalPoint with the point class, so the table code can open this menu without
    // depending on the flow module's function directly.
    io::CalPoint::SetEditor([](io::CalPoint& point) { return EditCalPoint(point); });
}

void AttachConfigurationMenu() {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuMfcConfiguration);
    MFControllerList* list = Controllers();
    // Without the menu or the controller list nothing is attached, which is why the controllers
    // have to be created first.
    if (!menu || !list) return;
    AddControllerItems(*menu, *list);
    frontpanel::keyboard::AttachRefresh(menuid::kMenuMfcConfiguration, [](EMenu& m) {
        // Looked up on each refresh instead of captured, because the list can be replaced or shut
        // down after the menus are attached.
        MFControllerList* l = Controllers();
        // The three lines appear only if the menu was started with the option bit and automatic
        // calibration is on. Turning it off hides them at the next refresh.
        const bool shown = (m.Context(0) & kShowAutoCalSettings) && l && l->AutoCalEnabled();
        for (uint16_t id :
             {menuid::kItemMfcConfigurationAutoCalPeriod, menuid::kItemMfcConfigurationAutoCalDwell,
              menuid::kItemMfcConfigurationAutoCalLimit})
            if (EMenuItem* item = m.findItem(id))
                item->SetVisibility(frontpanel::keyboard::ShownIf(shown));
    });
    frontpanel::keyboard::AttachPropertyHandlers(
        menuid::kMenuMfcConfiguration,
        [](EMenu&, EMenuItem& item, uint32_t) {
            MFControllerList* l = Controllers();
            return l ? ConfigurationText(*l, item) : framework::EString();
        },
        [](EMenu& m, EMenuItem& item, uint32_t) {
            MFControllerList* l = Controllers();
            return l && frontpanel::keyboard::Driver() && EditConfiguration(*l, m, item);
        },
        [](EMenu&, EMenuItem& item, uint32_t) {
            return Text(item.Id() == menuid::kItemMfcConfigurationCalibrateNow ? text::kCal
                                                                               : 10108);
        });
}

void AttachPropertiesMenu() {
    frontpanel::keyboard::AttachUpdate(
        menuid::kMenuMfcProperties, menuid::kItemMfcPropertiesFlowCorrection, [](EMenuItem& item) {
            // The option word is read again on each update, so a changed option takes effect
            // without attaching the menus again.
            item.SetVisibility(
                frontpanel::keyboard::ShownIf((FactoryOptionsNow() & kFlowCorrectionOption) != 0));
        });
    frontpanel::keyboard::AttachPropertyHandlers(
        menuid::kMenuMfcProperties,
        [](EMenu& m, EMenuItem& item, uint32_t) {
            MFController* c = ControllerOf(m);
            return c ? PropertyText(*c, item) : framework::EString();
        },
        [](EMenu& m, EMenuItem& item, uint32_t) {
            MFController* c = ControllerOf(m);
            // Dereferencing the list relies on ControllerOf, which gives a controller only when
            // the list exists.
            return c && frontpanel::keyboard::Driver() && EditProperty(*Controllers(), *c, item);
        });
}

} // namespace

// Publishes the point for the menu handlers, runs the menu and withdraws the point again. There is
// one shared pointer, so only one point can be edited at a time, and the point must stay alive
// until this returns.
bool EditCalPoint(io::CalPoint& point) {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuGenCalPointProperties);
    if (!menu || !frontpanel::keyboard::Driver()) return false;
    {
        std::lock_guard<std::mutex> lock(gPointMutex);
        gPoint = &point;
    }
    const bool changed = menu->Run(0, 0);
    std::lock_guard<std::mutex> lock(gPointMutex);
    gPoint = nullptr;
    return changed;
}

void AttachFlowMenus(FlowMenuHooks hooks) {
    {
        // The hooks are in place before any handler is attached, so a handler that runs early
        // already finds them. The lock is released first, since FactoryOptionsNow needs it.
        std::lock_guard<std::mutex> lock(gHooksMutex);
        gHooks = std::move(hooks);
    }
    frontpanel::keyboard::AttachAction(
        menuid::kItemFlowTarg, [](frontpanel::keyboard::EActionMenuItem&) { EditTargetFlow(); });
    frontpanel::keyboard::AttachAction(
        menuid::kItemFlowStat, [](frontpanel::keyboard::EActionMenuItem&) { BrowseStatus(); });
    AttachConfigurationMenu();
    AttachPropertiesMenu();
    AttachCalPointMenu();
}

// Both arguments are ignored: editing a controller through its generic interface opens the same
// property menu as its configuration line.
bool flow::MFController::Edit(framework::EditContext*, uint32_t) {
    return RunMfcProperties(*this);
}

} // namespace flow

/*
 * Runs the front-panel editing of concentrations, gases and gas sources, and hooks it to the GAS
 * menu. A menu action finds its source by code and calls its Edit, which edits a copy of the
 * concentration and sets it back only when it changed; the menu action then stores the sources.
 * Each editor is a loop that labels the keys, shows a line, waits for a key and acts on it.
 * ConcEntryEditor holds the state of a one-entry edit as a four-digit whole number plus a count of
 * decimals, and rewrites the entry's value from these after each step.
 */
#include "gas/GasEditors.h"

#include "framework/AMXSemaphore.h"
#include "framework/EditContext.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "gas/GasCodes.h"
#include "gas/GasSources.h"
#include "gas/Gases.h"
#include "ids/TextStrings.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace gas {

namespace {

using frontpanel::keyboard::KeyboardDriver;
namespace menuid = frontpanel::keyboard::menuid;
using frontpanel::edit::Text;

// The loops redraw after each wait, so a wait that brings no known key just refreshes the panel.
constexpr int kWaitMs = 1000;
constexpr int kUnitKey = 4;
constexpr int kGasKey = 5;
constexpr int kEnterKey = 6;
constexpr int kExitKey = 7;
constexpr int kMaxNumber = 9999;
constexpr int kMaxDecimals = 4;
constexpr int kStoringMs = 2000;
constexpr int kNoticeMs = 1000;
// This bit travels in the edit flags and shows the FLOW key; the next constant is the factory
// option that switches it on.
constexpr uint32_t kFlowFactorFlag = 0x8000;
constexpr int32_t kFlowFactorOption = 0x40;
constexpr uint32_t kGasListFlags = 552; // edit, print, numbered
// Value, unit, gas, the unit's default decimals and the several-entries bit, which selects the
// list editor. The permeation flags are the same without that last bit.
constexpr uint32_t kCylinderFlags = 0xF8;
constexpr uint32_t kPermeationFlags = 0x78;

namespace text = ::ids::text;

// Gives 1 for zero or a negative count.
int Power10(int d) {
    int p = 1;
    while (d-- > 0)
        p *= 10;
    return p;
}

// The codes of a list's members that pass the filter, in list order.
template <typename Filter>
std::vector<int32_t> Codes(framework::NamedObjectList* list, Filter admit) {
    std::vector<int32_t> codes;
    if (!list) return codes;
    // The filter also runs with the gas lock held, so whatever it calls must tolerate that.
    framework::SemaphoreLock lock(GasLock());
    for (framework::NamedObject* o : list->Members<framework::NamedObject>())
        if (admit(static_cast<int32_t>(o->Id()))) codes.push_back(static_cast<int32_t>(o->Id()));
    return codes;
}

// The code after `current` in `codes`, wrapping; the first one when
// `current` is not among them.
int32_t NextCode(const std::vector<int32_t>& codes, int32_t current) {
    // With nothing to choose from the current code stays, and the key has no effect.
    if (codes.empty()) return current;
    auto it = std::find(codes.begin(), codes.end(), current);
    // The step forward happens only when the code was found. With codes 3, 5, 8 the code after 5
    // is 8, and after 8 or an unlisted 6 it is 3.
    if (it == codes.end() || ++it == codes.end()) return codes.front();
    return *it;
}

framework::EString GasName(int32_t code) {
    const EGasDesc* g = FindGas(code);
    return g ? g->Name(0) : Text(37933);
}

framework::EString UnitName(int32_t code) {
    const EUnitDesc* u = FindUnit(code);
    return u ? u->Name(0) : Text(37933);
}

void Notice(KeyboardDriver& kb, const framework::EString& line) {
    // The caller is held up while the notice stands, as the sleep runs on its thread.
    frontpanel::edit::showPrompt(kb, line, frontpanel::edit::prompt::kClearKeys);
    framework::kernel::Sleep(kNoticeMs);
}

} // namespace

ConcChoices CylinderChoices() {
    return {Codes(GasList(), &IsCylinderGas), Codes(UnitList(), &IsGenerationUnit)};
}

ConcChoices PermeationChoices() {
    return {Codes(GasList(), &IsPermeationGas),
            Codes(UnitList(), [](int32_t u) { return u == unit::kNGM; })};
}

ConcChoices GenerationChoices(int32_t factoryOptions) {
    GasSourceList* sources = Sources();
    auto available = [&](int32_t g) {
        // Without a source list, zero air is the only gas offered.
        return sources ? sources->GasAvailable(g, factoryOptions) : g == code::kZero;
    };
    return {Codes(GasList(), available), Codes(UnitList(), &IsGenerationUnit)};
}

ConcChoices SourceGasChoices() {
    GasSourceList* sources = Sources();
    auto held = [&](int32_t g) { return g == code::kZero || (sources && sources->HasGas(g)); };
    // No units are offered, so NextCode would leave an entry's unit unchanged.
    return {Codes(GasList(), held), {}};
}

// ---------------------------------------------------------------------------
// ConcEntryEditor

ConcEntryEditor::ConcEntryEditor(const GasConcEntry& entry, uint32_t flags,
                                 const ConcChoices& choices)
    : entry_(entry), flags_(flags), choices_(choices) {
    // This already rounds the editor's own entry to what four digits can show, before a key is
    // pressed.
    Layout();
}

bool ConcEntryEditor::HasValue() const {
    return !IsValueless(entry_.gas);
}

bool ConcEntryEditor::Automatic() const {
    return (flags_ & concflags::kAutoDecimals) != 0;
}

void ConcEntryEditor::Layout() {
    // The flags can ask for up to seven decimals, but four digits have room for four at most.
    decimals_ = std::clamp(entry_.Decimals(flags_), 0, kMaxDecimals);
    float v = entry_.ValueInOwnUnit();
    // NaN comes from a gas that is not in the list. It and negative values start the edit at zero,
    // since the digits can show neither.
    if (std::isnan(v) || v < 0.0f) v = 0.0f;
    const float scaled = v * static_cast<float>(Power10(decimals_));
    // The limit is tested on the float, before the conversion to an integer could overflow. With
    // two decimals 12.34 becomes 1234, while 250.7 would need 25070 and is held at 9999, shown as
    // 99.99.
    number_ = scaled >= static_cast<float>(kMaxNumber) ? kMaxNumber
                                                       : static_cast<int>(std::lround(scaled));
    number_ = std::clamp(number_, 0, kMaxNumber);
    Reread();
}

void ConcEntryEditor::Reread() {
    // The entry takes exactly the number on display, so what the user accepts is what was shown:
    // 1234 with two decimals is read as 12.34.
    const float v = static_cast<float>(number_) / static_cast<float>(Power10(decimals_));
    entry_.SetValueInUnit(v, entry_.unit);
}

framework::EString ConcEntryEditor::Digits() const {
    framework::EString s = framework::FormatString("%04d", number_);
    // With four decimals no digit is left for the whole part, so a zero is put in front: 1234
    // shows as 0.1234, but as 123.4 with one decimal.
    if (decimals_ == kMaxDecimals)
        s.Insert(0, framework::EString("0."));
    else if (decimals_ > 0)
        s.Insert(kDigits - decimals_, framework::EString("."));
    return s;
}

framework::EString ConcEntryEditor::DigitLabel(int k) const {
    if (k < 0 || k >= kDigits) return framework::EString();
    framework::EString label;
    // The point belongs to the label of the first decimal digit: 1234 with two decimals gives the
    // labels 1, 2, .3 and 4.
    if (decimals_ > 0 && k == kDigits - decimals_) label = ".";
    label += static_cast<char>('0' + (number_ / Power10(kDigits - 1 - k)) % 10);
    return label;
}

framework::EString ConcEntryEditor::Text() const {
    const uint32_t shown = concflags::kShowValue | concflags::kShowUnit | concflags::kShowGas |
                           (flags_ & concflags::kDuringGpt);
    // The current decimals go in as explicit ones and replace the caller's choice, so the text
    // follows the decimal point when it is moved.
    return entry_.Text(shown | static_cast<uint32_t>(decimals_));
}

void ConcEntryEditor::StepDigit(int k) {
    if (k < 0 || k >= kDigits || !HasValue()) return;
    const int place = Power10(kDigits - 1 - k);
    const int digit = (number_ / place) % 10;
    // A 9 returns to 0 without a carry, so the other digits stay and the number keeps within 0 to
    // 9999. Stepping the tens of 1294 gives 1204.
    number_ += digit == 9 ? -9 * place : place;
    Reread();
}

// The number shown stays and is read in the new unit (or for the new gas);
// the decimals follow the new unit.
void ConcEntryEditor::NextUnit() {
    const float shown = static_cast<float>(number_) / static_cast<float>(Power10(decimals_));
    entry_.unit = NextCode(choices_.units, entry_.unit);
    entry_.SetValueInUnit(shown, entry_.unit);
    // The new unit may have fewer decimals, and the number is then rounded: 1.5 becomes 2 in a
    // unit with none.
    Layout();
}

void ConcEntryEditor::NextGas() {
    const float shown = static_cast<float>(number_) / static_cast<float>(Power10(decimals_));
    entry_.gas = NextCode(choices_.gases, entry_.gas);
    // The gas is changed first because the conversion uses the entry's gas, and mass units depend
    // on its molar mass and density.
    entry_.SetValueInUnit(shown, entry_.unit);
    Layout();
}

void ConcEntryEditor::MoveDecimalPoint() {
    // The digits stay and the value changes by powers of ten: 1234, 123.4, 12.34, 1.234, then 1234
    // again. Four decimals can come from Layout but not from this key, which takes them to 0.
    decimals_ = decimals_ >= 3 ? 0 : decimals_ + 1;
    Reread();
}

// ---------------------------------------------------------------------------
// Editors

bool EditConcEntry(KeyboardDriver& kb, GasConcEntry& entry, const framework::EString& label,
                   uint32_t flags, const ConcChoices& choices) {
    // The editor works on its own copy, and the caller's entry is written only on ENTER.
    ConcEntryEditor ed(entry, flags, choices);
    const bool showUnit = (flags & concflags::kShowUnit) != 0;
    const bool showGas = (flags & concflags::kShowGas) != 0;
    for (;;) {
        // The digit keys sit under their labels. For a gas without a value they are blank, and
        // StepDigit ignores them too.
        for (int k = 0; k < ConcEntryEditor::kDigits; ++k)
            kb.SetLabelIf(k, ed.DigitLabel(k), ed.HasValue());
        kb.SetLabelIf(kUnitKey, UnitName(ed.GetEntry().unit), showUnit);
        kb.SetLabelIf(kGasKey, GasName(ed.GetEntry().gas), showGas);
        // With automatic decimals the sixth and seventh keys become "move decimal" and ENTER. That
        // leaves no EXIT key, so only the end of the keyboard session drops the edit.
        if (ed.Automatic()) {
            kb.setLabel(kEnterKey, text::kMoveDecimal);
            kb.setLabel(kExitKey, text::kEnter);
        } else {
            kb.setLabel(kEnterKey, text::kEnter);
            kb.setLabel(kExitKey, text::kExit);
        }
        frontpanel::edit::showLine(kb, label + ":" + ed.Text());
        const int key = kb.waitKey(kWaitMs);
        if (key == KeyboardDriver::kEnded) return false;
        if (key >= 0 && key < ConcEntryEditor::kDigits) {
            ed.StepDigit(key);
        } else if (key == kUnitKey && showUnit) {
            ed.NextUnit();
        } else if (key == kGasKey && showGas) {
            ed.NextGas();
        } else if (key == kEnterKey && ed.Automatic()) {
            ed.MoveDecimalPoint();
        } else if ((key == kEnterKey) || (key == kExitKey && ed.Automatic())) {
            entry = ed.GetEntry();
            return true;
        } else if (key == kExitKey) {
            return false;
        }
    }
}

namespace {

// The multi-entry edit: PREV, NEXT, ADD, DEL, EDIT, EXIT.
class ConcListEdit {
public:
    ConcListEdit(KeyboardDriver& kb, EGasConc& conc, const framework::EString& label,
                 uint32_t flags, const ConcChoices& choices)
        : kb_(kb), conc_(conc), label_(label), flags_(flags), choices_(choices) {}

    bool Run() {
        // Edits go straight into the concentration, so leaving keeps them. The comparison at the
        // end reports only a net change: a step that was undone again counts as none.
        const EGasConc before = conc_;
        for (;;) {
            Draw();
            const int key = kb_.waitKey(kWaitMs);
            if (key == KeyboardDriver::kEnded || key == kExitKey) break;
            // These conditions match those in Draw, so a key without a label does nothing and the
            // position stays within the entries.
            if (key == 0 && pos_ > 0)
                --pos_;
            else if (key == 1 && pos_ < conc_.Count() - 1)
                ++pos_;
            else if (key == 2 && conc_.Count() < EGasConc::kMaxEntries)
                Add();
            else if (key == 3 && conc_.Count() > 1)
                Remove();
            else if (key == 4)
                EditCurrent();
        }
        return !(conc_ == before);
    }

private:
    void Draw() {
        kb_.SetLabelIf(0, text::kPrev, pos_ > 0);
        kb_.SetLabelIf(1, text::kNext, pos_ < conc_.Count() - 1);
        kb_.SetLabelIf(2, text::kAdd, conc_.Count() < EGasConc::kMaxEntries);
        kb_.SetLabelIf(3, text::kDel, conc_.Count() > 1);
        kb_.setLabel(4, text::kEdit);
        kb_.clearLabels(5, 6);
        kb_.setLabel(kExitKey, text::kExit);
        frontpanel::edit::showLine(
            kb_, framework::FormatString("%d) %S", pos_ + 1, conc_.At(pos_).Text(flags_)));
    }

    // Another entry (than the one at `except`) holds the gas already.
    bool Present(int32_t gas, int except) const {
        const int i = conc_.IndexOf(gas);
        return i >= 0 && i != except;
    }

    void Refuse(int32_t gas) {
        Notice(kb_, framework::FormatString(Text(text::kAlreadyPresent).c_str(), GasName(gas)));
    }

    void Add() {
        GasConcEntry entry(0.0f, unit::kPPM, code::kNone);
        if (!EditConcEntry(kb_, entry, label_, flags_, choices_)) return;
        // No index equals -1, so an entry anywhere with this gas is a reason to refuse. Otherwise
        // the concentration's own Add would sum the two values instead of appending, and the
        // position set below would be wrong.
        if (Present(entry.gas, -1)) return Refuse(entry.gas);
        conc_.Add(entry);
        pos_ = conc_.Count() - 1;
    }

    void Remove() {
        // The gas and its name are copied now because the entry they come from is gone when the
        // notice needs them.
        const int32_t gas = conc_.At(pos_).gas;
        const framework::EString name = GasName(gas);
        const framework::EString ask =
            framework::FormatString(Text(text::kDeletePrompt).c_str(), name);
        if (frontpanel::keyboard::Confirm(ask, false) != frontpanel::keyboard::answer::kYes) return;
        conc_.Remove(gas);
        Notice(kb_, framework::FormatString(Text(text::kNameDeleted).c_str(), name));
        // Deleting the last entry would leave the position past the end: at position 2 of three
        // entries it moves to 1.
        pos_ = std::min(pos_, conc_.Count() - 1);
    }

    // An edit that would give a second entry for one gas is refused.
    void EditCurrent() {
        GasConcEntry entry = conc_.At(pos_);
        if (!EditConcEntry(kb_, entry, label_, flags_, choices_)) return;
        // The entry's own position is excepted, so keeping its gas is no conflict. A refusal
        // leaves the stored entry untouched, as only the copy was edited.
        if (Present(entry.gas, pos_)) return Refuse(entry.gas);
        conc_.At(pos_) = entry;
    }

    // The concentration, label and choices are references that must outlive the object; EditConc
    // meets this by running it as a temporary.
    KeyboardDriver& kb_;
    EGasConc& conc_;
    const framework::EString& label_;
    uint32_t flags_;
    const ConcChoices& choices_;
    int pos_ = 0;
};

} // namespace

bool EditConc(KeyboardDriver& kb, EGasConc& conc, const framework::EString& label, uint32_t flags,
              const ConcChoices& choices) {
    if (flags & concflags::kSeveralEntries)
        return ConcListEdit(kb, conc, label, flags, choices).Run();
    GasConcEntry entry = conc.First();
    // ENTER without a change also returns true, so the entries are compared to report real changes
    // only. Further entries of the concentration are left alone here.
    if (!EditConcEntry(kb, entry, label, flags, choices) || entry == conc.First()) return false;
    conc.First() = entry;
    return true;
}

bool EditGasDesc(KeyboardDriver& kb, EGasDesc& gas, uint32_t flags) {
    // Each accepted field takes effect at once, so leaving does not undo it; the result tells
    // whether one of them differed.
    bool changed = false;
    const bool flowKey = (flags & kFlowFactorFlag) != 0;
    for (;;) {
        kb.setLabel(0, text::kEnab);
        kb.setLabel(1, text::kName);
        kb.setLabel(2, text::kMass);
        kb.SetLabelIf(3, text::kFlow, flowKey);
        kb.clearLabels(4, 6);
        kb.setLabel(kExitKey, text::kExit);
        frontpanel::edit::showLine(kb, gas.Describe(0));
        const int key = kb.waitKey(kWaitMs);
        if (key == KeyboardDriver::kEnded || key == kExitKey) return changed;
        if (key == 0) {
            bool on = gas.Enabled();
            if (frontpanel::edit::editOnOff(kb, on, Text(text::kEnableGas), Text(text::kOff),
                                            Text(text::kOn))) {
                // The comparison must come before the setter, after which the two would be equal.
                changed = changed || on != gas.Enabled();
                gas.SetEnabled(on);
            }
        } else if (key == 1) {
            framework::EString name = gas.Name(framework::fmtflags::kForcePrimary);
            if (frontpanel::edit::editText(kb, name, Text(text::kGasName), 4) &&
                name != gas.Name(framework::fmtflags::kForcePrimary)) {
                // The gas's own setters take this lock themselves, but the name belongs to the
                // base class, so it is taken here.
                framework::SemaphoreLock lock(GasLock());
                gas.SetPrimaryName(name);
                changed = true;
            }
        } else if (key == 2) {
            float mass = gas.MolarMass();
            if (frontpanel::edit::editNumber(kb, mass, 0.5f, 500.0f, Text(text::kMolarMass),
                                             Text(text::kGrams), 3)) {
                changed = changed || mass != gas.MolarMass();
                // Recalculates the density too, so mass-per-volume conversions follow the new
                // molar mass at once.
                gas.SetMolarMass(mass, true);
            }
        } else if (key == 3 && flowKey) {
            float factor = gas.FlowFactor();
            if (frontpanel::edit::editNumber(kb, factor, 0.5f, 2.0f, Text(text::kFlowFactor),
                                             framework::EString(), 3)) {
                changed = changed || factor != gas.FlowFactor();
                gas.SetFlowFactor(factor);
            }
        }
    }
}

int StoreSourcesFromPanel() {
    KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (kb)
        frontpanel::edit::showPromptText(*kb, text::kStoring, frontpanel::edit::prompt::kClearKeys);
    // The sources are stored even when there is no keyboard driver; only the prompt and the pause
    // that keeps it readable are skipped.
    const int status = StoreSources();
    if (kb) framework::kernel::Sleep(kStoringMs);
    return status;
}

// ---------------------------------------------------------------------------
// The GAS menu

namespace {

std::mutex gMenuMutex;
GasMenuHooks gMenuHooks;

GasMenuHooks MenuHooks() {
    // Returns a copy, so the hooks are called after the mutex is released and may use this module
    // again.
    std::lock_guard<std::mutex> lock(gMenuMutex);
    return gMenuHooks;
}

int32_t FactoryOptionsNow() {
    const GasMenuHooks h = MenuHooks();
    // An unset hook counts as no options, which hides the permeation item and the FLOW key.
    return h.factoryOptions ? h.factoryOptions() : 0;
}

void EditSource(uint16_t code) {
    GasSourceList* list = Sources();
    // The source is looked up on each press, so the menu item holds no pointer that could go
    // stale.
    GasSource* source = list ? list->Find(code) : nullptr;
    if (!source) return;
    framework::EditContext label(source->Name(0));
    if (source->Edit(&label, 0)) StoreSourcesFromPanel();
}

void AttachPort(uint16_t item, uint16_t port) {
    // The port is captured by value because the action runs long after this function has returned.
    frontpanel::keyboard::AttachAction(
        item, [port](frontpanel::keyboard::EActionMenuItem&) { EditSource(port); });
}

} // namespace

void AttachGasMenus(GasMenuHooks hooks) {
    {
        // The hooks are in place before the first callback is attached. The mutex is released
        // first as well, because the callbacks take it and it cannot be locked twice by one
        // thread.
        std::lock_guard<std::mutex> lock(gMenuMutex);
        gMenuHooks = std::move(hooks);
    }
    AttachPort(menuid::kItemCylinderGasPrt1, kPort1);
    AttachPort(menuid::kItemCylinderGasPrt2, kPort2);
    AttachPort(menuid::kItemCylinderGasPrt3, kPort3);
    AttachPort(menuid::kItemCylinderGasPrt4, kPort4);
    AttachPort(menuid::kItemSourceGasPerm, kPermTube1);
    frontpanel::keyboard::AttachUpdate(
        menuid::kItemSourceGasPerm, [](frontpanel::keyboard::EMenuItem& item) {
            item.SetVisibility(
                frontpanel::keyboard::ShownIf((FactoryOptionsNow() & kPermTubeOption) != 0));
        });
    frontpanel::keyboard::AttachAction(
        menuid::kItemSourceGasUser, [](frontpanel::keyboard::EActionMenuItem&) {
            EditGases((FactoryOptionsNow() & kFlowFactorOption) ? kGasListFlags | kFlowFactorFlag
                                                                : kGasListFlags);
        });
    frontpanel::keyboard::AttachUpdate(
        menuid::kItemPrimarySetupGas, [](frontpanel::keyboard::EMenuItem& item) {
            const GasMenuHooks h = MenuHooks();
            // The setup item is hidden while gas flows; an unset hook counts as no flow and leaves
            // it visible.
            item.SetVisibility(frontpanel::keyboard::ShownIf(!(h.flowActive && h.flowActive())));
        });
}

// ---------------------------------------------------------------------------
// The front-panel edits of the sources and gases

namespace {

KeyboardDriver* Kb() {
    return frontpanel::keyboard::Driver();
}

} // namespace

bool EGasDesc::Edit(framework::EditContext*, uint32_t flags) {
    frontpanel::keyboard::KeyboardDriver* kb = gas::Kb();
    return kb && gas::EditGasDesc(*kb, *this, flags);
}

bool CylGasSource::Edit(framework::EditContext* context, uint32_t) {
    frontpanel::keyboard::KeyboardDriver* kb = gas::Kb();
    if (!kb) return false;
    // A copy is edited, so the source sees nothing until SetConc hands over the finished
    // concentration.
    EGasConc conc = Conc();
    const framework::EString label = context ? context->LabelOr(Name(0)) : Name(0);
    if (!gas::EditConc(*kb, conc, label, gas::kCylinderFlags, gas::CylinderChoices())) return false;
    SetConc(conc);
    return true;
}

// The rate in NGM, then the carrier flow; EXIT on the rate leaves both.
bool PermGasSource::Edit(framework::EditContext* context, uint32_t) {
    frontpanel::keyboard::KeyboardDriver* kb = gas::Kb();
    if (!kb) return false;
    const framework::EString label = context ? context->LabelOr(Name(0)) : Name(0);
    GasConcEntry entry = Conc().First();
    if (!gas::EditConcEntry(*kb, entry, label, gas::kPermeationFlags, gas::PermeationChoices()))
        return false;
    // ENTER alone does not mean a new rate, so the entry is compared with the stored one.
    bool changed = !(entry == Conc().First());
    if (changed) SetConc(EGasConc(entry));
    float carrier = CarrierFlow();
    // The rate is already set at this point, so leaving the flow edit keeps it, and the result
    // still reports that change.
    if (frontpanel::edit::editNumber(*kb, carrier, 0.001f, 1.0f, label, gas::Text(gas::text::kLpm),
                                     3) &&
        carrier != CarrierFlow()) {
        SetCarrierFlow(carrier);
        changed = true;
    }
    return changed;
}

bool EditGases(uint32_t flags) {
    framework::NamedObjectList* list = GasList();
    // Gases are stored only after the list reports a change, so looking through them causes no
    // write.
    if (!list || !list->Edit(nullptr, flags)) return false;
    StoreGases();
    return true;
}

} // namespace gas

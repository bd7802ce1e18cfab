// "STEP SUPPRESSION PROPERTIES": the step-suppression settings and
// statistics of the photometer. The settings are edited on a copy, so
// "sgsm" is never held while the operator edits; a change is applied under
// it and stored at once in "CONFIG/N480 STEP-4".
#include "framework/Format.h"
#include "framework/Kernel.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "ids/TextStrings.h"
#include "ozone/OzoneMenus.h"
#include "ozone/OzoneModule.h"

namespace ozone {
namespace {

using frontpanel::keyboard::EMenu;
using frontpanel::keyboard::EMenuItem;
using frontpanel::keyboard::KeyboardDriver;
namespace menuid = frontpanel::keyboard::menuid;
namespace text = ::ids::text;
using frontpanel::edit::LabelOf;
using frontpanel::edit::Text;

// Keeps the storing notice on the display for two seconds after the save, long enough to be read.
constexpr int kNoticeMs = 2000;

// Settings and statistics copied under a single lock, so that the count, the steps and the
// percentage belong to the same moment.
struct Snapshot {
    StepConfig config;
    int count = 0, steps = 0;
    float percent = 0.0f;
};

// False without a photometer, and s then keeps its initial values; callers must test the result
// before trusting the contents.
bool Read(Snapshot& s) {
    Photometer* p = PhotometerInstance();
    if (!p) return false;
    framework::SemaphoreLock lock(p->Lock());
    s.config = p->Steps().Config();
    s.count = p->Steps().Count();
    s.steps = p->Steps().Steps();
    s.percent = p->Steps().StepPercent();
    return true;
}

// fn runs with the photometer's lock held. Keep it short and free of editors, Read and
// SaveStepConfig, since the last two take the same lock themselves.
void WithSteps(const std::function<void(Photometer&)>& fn) {
    Photometer* p = PhotometerInstance();
    if (!p) return;
    framework::SemaphoreLock lock(p->Lock());
    fn(*p);
}

// The item's own name serves as the format, so its placeholders must match the arguments passed
// here in number and type. The step changes row takes two, a count and a percentage: 30 steps in
// 600 evaluations pass 30 and 5.0.
framework::EString ItemText(EMenuItem& item) {
    Snapshot s;
    if (!Read(s)) return framework::EString();
    const char* format = item.Name(0).c_str();
    const StepConfig& c = s.config;
    switch (item.Id()) {
    case menuid::kItemStepSuppressionPropertiesStepSuppression:
        return framework::FormatString(format,
                                       static_cast<uint16_t>(c.enabled ? text::kOn : text::kOff));
    case menuid::kItemStepSuppressionPropertiesStepThreshold:
        return framework::FormatString(format, c.thresholdPct);
    case menuid::kItemStepSuppressionPropertiesWarningPercent:
        return framework::FormatString(format, c.warningPct);
    case menuid::kItemStepSuppressionPropertiesWarningSamples:
        return framework::FormatString(format, static_cast<int>(c.warningSamples));
    case menuid::kItemStepSuppressionPropertiesPowerOffPercent:
        return framework::FormatString(format, c.powerOffPct);
    case menuid::kItemStepSuppressionPropertiesReferenceReadings:
        return framework::FormatString(format, s.count);
    case menuid::kItemStepSuppressionPropertiesStepChanges:
        return framework::FormatString(format, s.steps, s.percent);
    default:
        return item.Name(0);
    }
}

// The labels match what EditItem does: the reset and power-cycle rows act at once without an
// editor, and the default covers the five settings that open one.
framework::EString EditLabel(EMenuItem& item) {
    switch (item.Id()) {
    case menuid::kItemStepSuppressionPropertiesReferenceReadings:
    case menuid::kItemStepSuppressionPropertiesStepChanges:
        return framework::EString(); // shown only
    case menuid::kItemStepSuppressionPropertiesResetStatistics:
        return Text(text::kRst);
    case menuid::kItemStepSuppressionPropertiesPowerCycleLamp:
        return Text(text::kCyc);
    default:
        return Text(text::kEdit);
    }
}

// True only when the operator accepted a different number. Confirming 0.02 unchanged returns
// false, so nothing is applied or written to storage; value is untouched in that case.
bool EditPercent(KeyboardDriver& kb, float& value, float low, float high,
                 const framework::EString& label, int decimals) {
    float v = value;
    if (!frontpanel::edit::editNumber(kb, v, low, high, label, Text(text::kPercent), decimals) ||
        v == value)
        return false;
    value = v;
    return true;
}

// The edited settings applied; switching step suppression over also
// clears the statistics (and, switched off, ends a hold).
void Apply(const StepConfig& c, bool switched) {
    // Both calls share one lock, so no one who takes it can see the new switch position with the
    // old statistics.
    WithSteps([&](Photometer& p) {
        p.Steps().SetConfig(c);
        if (switched) p.Steps().ClearStatistics();
    });
}

void Store(KeyboardDriver& kb) {
    frontpanel::edit::showPromptText(kb, text::kStoringProperties,
                                     frontpanel::edit::prompt::kClearKeys);
    // Saves what the photometer now holds, which is why Apply has to come before Store.
    SaveStepConfig();
    framework::kernel::Sleep(kNoticeMs);
}

// Returns true only after a setting was changed, applied and stored. The edit works on a copy of
// the whole configuration, and a cancelled or unchanged edit leaves the photometer as it was.
bool EditItem(EMenuItem& item) {
    KeyboardDriver* kb = frontpanel::keyboard::Driver();
    Snapshot s;
    if (!kb || !Read(s)) return false;
    StepConfig c = s.config;
    const framework::EString label = LabelOf(ItemText(item));
    bool changed = false;
    switch (item.Id()) {
    case menuid::kItemStepSuppressionPropertiesStepSuppression: {
        // The comparison needs the old setting, so the copy is only overwritten after it.
        bool on = c.enabled;
        changed = frontpanel::edit::editOnOff(*kb, on, label, Text(text::kOff), Text(text::kOn)) &&
                  on != c.enabled;
        c.enabled = on;
        break;
    }
    case menuid::kItemStepSuppressionPropertiesStepThreshold:
        // The lower limit keeps out a threshold of 0, with which even two equal readings would
        // count as a step, since the test there is "at or above".
        changed = EditPercent(*kb, c.thresholdPct, 0.001f, 100.0f, label, 3);
        break;
    case menuid::kItemStepSuppressionPropertiesWarningPercent:
        changed = EditPercent(*kb, c.warningPct, 1.0f, 100.0f, label, 0);
        break;
    case menuid::kItemStepSuppressionPropertiesPowerOffPercent:
        changed = EditPercent(*kb, c.powerOffPct, 1.0f, 100.0f, label, 0);
        break;
    case menuid::kItemStepSuppressionPropertiesWarningSamples: {
        // The editor works on a 32-bit integer. Its limits of 1 to 2000 are those FromBytes
        // accepts, so the value fits back into 16 bits and the stored record can be loaded again.
        int32_t n = c.warningSamples;
        changed = frontpanel::edit::editIntegerDigits(*kb, n, 1, StepConfig::kMaxWarningSamples,
                                                      label, framework::EString()) &&
                  n != c.warningSamples;
        c.warningSamples = static_cast<uint16_t>(n);
        break;
    }
    case menuid::kItemStepSuppressionPropertiesResetStatistics:
        // Clears the counter only; no setting changes, so there is nothing to store and the result
        // is false.
        WithSteps([](Photometer& p) { p.Steps().ClearStatistics(); });
        return false;
    case menuid::kItemStepSuppressionPropertiesPowerCycleLamp:
        // Only places a request with the photometer and returns without waiting for the lamp.
        if (Photometer* p = PhotometerInstance()) p->RequestPowerCycle();
        return false;
    default:
        return false;
    }
    if (!changed) return false;
    // Reached only after a real change, so the flag is true exactly when suppression was switched
    // over. Editing a threshold keeps the statistics, though a new sample count makes an empty
    // counter.
    Apply(c, item.Id() == menuid::kItemStepSuppressionPropertiesStepSuppression);
    Store(*kb);
    return true;
}

} // namespace

void AttachStepSuppressionMenu() {
    frontpanel::keyboard::AttachRefresh(menuid::kMenuStepSuppressionProperties, [](EMenu& m) {
        Snapshot s;
        // With suppression off, or without a photometer, only the on/off row stays visible, so
        // that suppression can still be switched on again.
        const bool enabled = Read(s) && s.config.enabled;
        for (EMenuItem* item : m.Items().Members<EMenuItem>())
            if (item->Id() != menuid::kItemStepSuppressionPropertiesStepSuppression)
                item->SetVisibility(frontpanel::keyboard::ShownIf(enabled));
    });
    frontpanel::keyboard::AttachPropertyHandlers(
        menuid::kMenuStepSuppressionProperties,
        [](EMenu&, EMenuItem& item, uint32_t) { return ItemText(item); },
        [](EMenu&, EMenuItem& item, uint32_t) { return EditItem(item); },
        [](EMenu&, EMenuItem& item, uint32_t) { return EditLabel(item); });
}

// The conditions are tested from left to right, so the menu runs only when it, the photometer and
// the keyboard driver all exist. Otherwise the result is false.
bool RunStepSuppressionMenu() {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuStepSuppressionProperties);
    return menu && PhotometerInstance() && frontpanel::keyboard::Driver() && menu->Run(0, 0);
}

} // namespace ozone

/*
 * Builds and drives two front-panel property lists over the analog configuration: one for the
 * converters and their channels, one for a single output. AttachAnalogMenus adds the channel
 * entries and hooks refresh, text, edit and label handlers to both menus. The handlers fetch the
 * configuration again on each call and choose by item ID, and for the added entries by item code.
 * An output entry is edited through the channel's Edit, for which RunOutputProperties is installed
 * as the editor that opens the second list. Edit handlers return true for a change, and
 * RunAnalogConfiguration saves both records once its menu run reports true.
 */
#include "diagnostics/AnalogMenus.h"

#include "framework/Format.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "ids/TextStrings.h"
#include "io/analog/AnalogModule.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/IOChannel.h"

#include <cmath>

namespace diagnostics {
namespace {

using frontpanel::keyboard::EMenu;
using frontpanel::keyboard::EMenuItem;
using io::analog::AnalogConfig;
namespace menuid = frontpanel::keyboard::menuid;
namespace text = ::ids::text;
using frontpanel::edit::LabelOf;
using frontpanel::edit::Text;

// Codes of the entries added per channel (the resource's lines have 0).
constexpr uint16_t kOutputEntry = 1;
// An added entry uses its channel's ID as the item ID, so this code, not the ID, tells an output's
// entry from an input's.
constexpr uint16_t kGainEntry = 2;
// The menu's higher access levels (browse flags of the factory and
// service codes).
constexpr uint32_t kHigherLevels = 0x0040 | 0x0080;
// Bounds in percent, shared by the offset and the slope limit, for the outputs and for the A/D
// alike.
constexpr float kLimitLow = 0.05f;
constexpr float kLimitHigh = 20.0f;
// In millivolts and applied to both signs: the editor takes -5000 to 5000.
constexpr float kRecorderOffsetLimit = 5000.0f;
// In millivolts. An offset within this distance of zero is left out of the output's entry: 0.4 is
// not shown, -0.6 is.
constexpr float kShownOffset = 0.5f;

uint16_t YesNo(bool yes) {
    return yes ? text::kYes : text::kNo;
}

uint16_t OnOff(bool on) {
    return on ? text::kOn : text::kOff;
}

// The name of the choice with `code` in a selection menu.
framework::EString ChoiceName(uint16_t menuId, uint16_t code) {
    // A missing menu and an unknown code both end in the "invalid" text, so a line can still be
    // built for a setting that matches no choice.
    EMenu* menu = frontpanel::keyboard::FindMenu(menuId);
    EMenuItem* item = menu ? menu->FindCode(code) : nullptr;
    return item ? item->Name(0) : Text(text::kInvalid);
}

// Runs a selection menu from `code`; true with the new code when ENTR
// accepted another choice.
bool Choose(uint16_t menuId, uint16_t& code) {
    // The caller's code changes only when a different choice was accepted, so it can hold the
    // setting in force on entry and be applied directly on true.
    if (!frontpanel::keyboard::RunWithCurrent(menuId, code)) return false;
    const uint16_t chosen = frontpanel::keyboard::CurrentCode(menuId);
    // Accepting the choice already in force counts as no change, which keeps the callers from
    // running their setter.
    if (chosen == code) return false;
    code = chosen;
    return true;
}

// Searches the outputs in list order and gives null for an unknown ID, so each caller has to test
// the result.
io::AnalogOutputChannel* OutputById(const AnalogConfig& config, uint16_t id) {
    for (io::AnalogOutputChannel* output : config.Channels().outputs)
        if (output->Id() == id) return output;
    return nullptr;
}

// The same search over the inputs. Output and input IDs are looked up in separate lists, so the
// caller must know which kind it holds.
io::AnalogInputChannel* InputById(const AnalogConfig& config, uint16_t id) {
    for (io::AnalogInputChannel* input : config.Channels().inputs)
        if (input->Id() == id) return input;
    return nullptr;
}

// Asks for the offset first and the slope only if the offset was accepted. When the second prompt
// is cancelled the offset variable may already hold the new number, so callers pass local copies
// and apply them only on true.
bool EditLimits(frontpanel::keyboard::KeyboardDriver& kb, uint16_t offsetLabel, uint16_t slopeLabel,
                float& offset, float& slope) {
    return frontpanel::edit::editNumber(kb, offset, kLimitLow, kLimitHigh, Text(offsetLabel),
                                        Text(text::kPercent), 1) &&
           frontpanel::edit::editNumber(kb, slope, kLimitLow, kLimitHigh, Text(slopeLabel),
                                        Text(text::kPercent), 1);
}

// Writes the A/D record and then the D/A record. Without a file system nothing is written and the
// changes stay in the running configuration only.
void SaveRecords(const AnalogConfig& config) {
    if (storage::FileSystem* fs = config.GetFileSystem()) {
        config.SaveADC(*fs);
        config.SaveDAC(*fs);
    }
}

// ---------------------------------------------------------------------------
// "ANALOG OUTPUT PROPERTIES" (the second context word is the output's ID)

io::AnalogOutputChannel* OutputOf(EMenu& menu) {
    // The menu carries the output's ID rather than a pointer, so the channel is looked up anew on
    // each call. The result is null when the configuration is gone or the ID is no longer listed.
    AnalogConfig* config = io::analog::Config();
    return config ? OutputById(*config, static_cast<uint16_t>(menu.Context(1))) : nullptr;
}

bool IsCurrent(const io::AnalogOutputChannel& output) {
    return output.RangeCode() == io::AnalogOutputChannel::kRangeCurrent;
}

framework::EString OutputPropertyText(io::AnalogOutputChannel& output, EMenuItem& item) {
    const char* format = item.Name(0).c_str();
    const framework::EString& name = output.PrimaryName();
    switch (item.Id()) {
    case menuid::kItemAnalogOutputPropertiesRange:
        // The range is worded by the selection menu's own entry, so this line and the chooser
        // cannot differ.
        return framework::FormatString(
            format, name,
            ChoiceName(menuid::kMenuOutputRange, static_cast<uint16_t>(output.RangeCode())));
    case menuid::kItemAnalogOutputPropertiesOverRange:
        return framework::FormatString(format, name, OnOff(output.OverRange()));
    case menuid::kItemAnalogOutputPropertiesRecorderOffset:
        return framework::FormatString(format, name, output.OutputOffset());
    case menuid::kItemAnalogOutputPropertiesAutoCal:
        return framework::FormatString(format, name, OnOff(output.AutoCalibration()));
    // The calibrated line has no case of its own. A new item in this menu would show the
    // calibration state too until it is given a case.
    default:
        return framework::FormatString(format, name, YesNo(output.IsCalibrated()));
    }
}

// True means that something was applied to the output. The keyboard driver is dereferenced without
// a test, so the caller must have checked that it exists.
bool EditOutputProperty(AnalogConfig& config, io::AnalogOutputChannel& output, EMenuItem& item) {
    frontpanel::keyboard::KeyboardDriver& kb = *frontpanel::keyboard::Driver();
    // The prompt is derived from the line as the list shows it, value included, so it has to be
    // built before the edit changes the output.
    const framework::EString label = LabelOf(OutputPropertyText(output, item));
    switch (item.Id()) {
    case menuid::kItemAnalogOutputPropertiesRange: {
        EMenu* ranges = frontpanel::keyboard::FindMenu(menuid::kMenuOutputRange);
        // One range menu serves the outputs in turn. The current choice is shown or hidden for
        // this output before the menu runs; otherwise it would keep the visibility set for the
        // output edited before.
        if (EMenuItem* curr = ranges ? ranges->findItem(menuid::kItemOutputRangeCurr) : nullptr)
            curr->SetVisibility(frontpanel::keyboard::ShownIf(
                (output.GetFlags() & io::flags::kCurrentOffered) != 0));
        uint16_t code = static_cast<uint16_t>(output.RangeCode());
        // A cancelled menu, the same choice again, or a range the channel refuses ends here,
        // before the calibrated state is recomputed.
        if (!Choose(menuid::kMenuOutputRange, code) || !output.SetRangeCode(code)) return false;
        config.RecomputeAllCalibrated(); // the new range is not calibrated
        return true;
    }
    case menuid::kItemAnalogOutputPropertiesOverRange: {
        bool on = output.OverRange();
        // An accepted answer equal to the present state is treated like a cancel, so the setter
        // runs only for a real change.
        if (!frontpanel::edit::editOnOff(kb, on, label, Text(text::kOff), Text(text::kOn)) ||
            on == output.OverRange())
            return false;
        output.SetOverRange(on);
        return true;
    }
    case menuid::kItemAnalogOutputPropertiesRecorderOffset: {
        float mv = output.OutputOffset();
        if (!frontpanel::edit::editNumber(kb, mv, -kRecorderOffsetLimit, kRecorderOffsetLimit,
                                          label, Text(text::kMv), 0))
            return false;
        output.SetOutputOffset(mv);
        return true;
    }
    case menuid::kItemAnalogOutputPropertiesAutoCal: {
        bool on = output.AutoCalibration();
        if (!frontpanel::edit::editOnOff(kb, on, label, Text(text::kOff), Text(text::kOn)) ||
            on == output.AutoCalibration())
            return false;
        output.SetAutoCalibration(on);
        return true;
    }
    // The calibrated line acts instead of editing: it calibrates this one output, and the overall
    // state is then recomputed because it depends on the single outputs.
    default:
        config.autoCalibrate(output, true);
        config.RecomputeAllCalibrated();
        return true;
    }
}

// Derives the visibility from the output's flags and its present range, because the same menu
// serves different outputs and a range edit can change what applies. An output that offers an
// offset shows that line on a voltage range, loses it together with the auto-calibration line on
// the current range, and regains both when switched back.
void RefreshOutputProperties(EMenu& menu) {
    io::AnalogOutputChannel* output = OutputOf(menu);
    if (!output) return;
    const uint32_t flags = output->GetFlags();
    const bool current = IsCurrent(*output);
    // A line that the menu does not contain is skipped.
    auto show = [&menu](uint16_t id, bool on) {
        if (EMenuItem* item = menu.findItem(id))
            item->SetVisibility(frontpanel::keyboard::ShownIf(on));
    };
    show(menuid::kItemAnalogOutputPropertiesRange, (flags & io::flags::kRangeOffered) != 0);
    show(menuid::kItemAnalogOutputPropertiesRecorderOffset,
         (flags & io::flags::kOffsetOffered) != 0 && !current);
    show(menuid::kItemAnalogOutputPropertiesAutoCal, !current);
}

framework::EString OutputPropertyLabel(EMenuItem& item) {
    return Text(item.Id() == menuid::kItemAnalogOutputPropertiesCalibrated ? text::kCal
                                                                           : text::kEdit);
}

// ---------------------------------------------------------------------------
// "ANALOG I/O PROPERTIES" (the first context word holds the browse flags)

// "name:range" then ",OVR", ",%0.0f MV" and ",CAL" or ",NOCAL".
framework::EString OutputEntryText(io::AnalogOutputChannel& output) {
    framework::EString line =
        output.PrimaryName() + framework::EString(":") +
        ChoiceName(menuid::kMenuOutputRange, static_cast<uint16_t>(output.RangeCode()));
    if (output.OverRange()) line += framework::EString(",") + Text(text::kOverRangeTag);
    const float offset = output.OutputOffset();
    // Both conditions are needed: an output that does not offer an offset shows none, whatever
    // value it holds. The absolute value lets negative offsets through, so -20 is shown.
    if ((output.GetFlags() & io::flags::kOffsetOffered) && std::fabs(offset) > kShownOffset)
        line += framework::EString(",") +
                framework::FormatString(Text(text::kRecorderOffsetTag).c_str(), offset);
    line += framework::EString(",") + Text(output.IsCalibrated() ? text::kCalTag : text::kNoCal);
    return line;
}

framework::EString ConfigurationText(AnalogConfig& config, EMenuItem& item) {
    const char* format = item.Name(0).c_str();
    // Both settings are copied once, so the two numbers of a limits line come from the same copy.
    const io::analog::ADSettings ad = config.AdSettings();
    const io::analog::DASettings da = config.DaSettings();
    switch (item.Id()) {
    case menuid::kItemAnalogIOPropertiesAoutsCalibrated:
        return framework::FormatString(format, Text(YesNo(config.AllDACalibrated())));
    case menuid::kItemAnalogIOPropertiesAoutCalLimits:
        return framework::FormatString(format, da.offsetLimit, da.slopeLimit);
    case menuid::kItemAnalogIOPropertiesAinCalibrated:
        return framework::FormatString(format, Text(YesNo(config.AdCalibrated())));
    case menuid::kItemAnalogIOPropertiesAinRange:
        return framework::FormatString(format, ChoiceName(menuid::kMenuAinRange, ad.range));
    case menuid::kItemAnalogIOPropertiesAinCalLimits:
        return framework::FormatString(format, ad.offsetLimit, ad.slopeLimit);
    case menuid::kItemAnalogIOPropertiesAinFrequency:
        return framework::FormatString(format,
                                       ChoiceName(menuid::kMenuAinFrequency, ad.acFrequency));
    default:
        break;
    }
    // The fixed lines were handled by ID above. What is left are the added entries, whose ID is a
    // channel's; the code says which channel list to search.
    if (item.Code() == kOutputEntry) {
        if (io::AnalogOutputChannel* output = OutputById(config, item.Id()))
            return OutputEntryText(*output);
    } else if (item.Code() == kGainEntry) {
        if (io::AnalogInputChannel* input = InputById(config, item.Id()))
            return framework::FormatString(Text(text::kGainLine).c_str(), input->PrimaryName(),
                                           input->Gain());
    }
    // Reached by lines without a value and by entries whose channel is no longer found; they show
    // their stored name.
    return item.Name(0);
}

// Each case chains its steps with &&: the prompt must be accepted, the value must differ, and the
// setter must agree. The result therefore says whether the configuration changed. The caller must
// have checked that the keyboard driver exists.
bool EditConfiguration(AnalogConfig& config, EMenu& menu, EMenuItem& item) {
    frontpanel::keyboard::KeyboardDriver& kb = *frontpanel::keyboard::Driver();
    switch (item.Id()) {
    case menuid::kItemAnalogIOPropertiesAoutsCalibrated: {
        // A successful calibration is written at once instead of waiting for the save after the
        // menu closes; a failed one is neither written nor reported as a change.
        const bool ok = config.CalibrateAllDA(true);
        if (ok && config.GetFileSystem()) config.SaveDAC(*config.GetFileSystem());
        return ok;
    }
    case menuid::kItemAnalogIOPropertiesAoutCalLimits: {
        const io::analog::DASettings da = config.DaSettings();
        float offset = da.offsetLimit, slope = da.slopeLimit;
        // The exact comparison works because the locals start as copies. With limits 1.0 and 2.0
        // accepted unchanged, the middle term is false and SetDALimits is not called.
        return EditLimits(kb, text::kAoutOffsetLimit, text::kAoutSlopeLimit, offset, slope) &&
               (offset != da.offsetLimit || slope != da.slopeLimit) &&
               config.SetDALimits(offset, slope);
    }
    case menuid::kItemAnalogIOPropertiesAinCalibrated:
        return config.CalibrateAD(true); // saves its record when accepted
    case menuid::kItemAnalogIOPropertiesAinRange: {
        uint16_t code = config.AdSettings().range;
        return Choose(menuid::kMenuAinRange, code) && config.SetADRange(code);
    }
    case menuid::kItemAnalogIOPropertiesAinCalLimits: {
        const io::analog::ADSettings ad = config.AdSettings();
        float offset = ad.offsetLimit, slope = ad.slopeLimit;
        return EditLimits(kb, text::kAinOffsetLimit, text::kAinSlopeLimit, offset, slope) &&
               (offset != ad.offsetLimit || slope != ad.slopeLimit) &&
               config.SetADLimits(offset, slope);
    }
    case menuid::kItemAnalogIOPropertiesAinFrequency: {
        uint16_t code = config.AdSettings().acFrequency;
        return Choose(menuid::kMenuAinFrequency, code) && config.SetACFrequency(code);
    }
    default:
        break;
    }
    // The added entries open the channel's own editor. An output also gets this menu's browse
    // flags, so its property list can be run with the access of the present one.
    if (item.Code() == kOutputEntry) {
        io::AnalogOutputChannel* output = OutputById(config, item.Id());
        return output && output->Edit(nullptr, menu.Context(0)); // its properties
    }
    if (item.Code() == kGainEntry) {
        io::AnalogInputChannel* input = InputById(config, item.Id());
        return input && input->Edit(nullptr, 0); // the gain hook applies the A/D range
    }
    return false;
}

// The two calibrated lines start a calibration when entered, so their key reads as an action; the
// other lines offer an edit.
framework::EString ConfigurationLabel(EMenuItem& item) {
    const bool calibrate = item.Id() == menuid::kItemAnalogIOPropertiesAoutsCalibrated ||
                           item.Id() == menuid::kItemAnalogIOPropertiesAinCalibrated;
    return Text(calibrate ? text::kCal : text::kEdit);
}

void RefreshConfiguration(EMenu& menu) {
    // One of the two bits is enough. Browse flags 0x0080 masked with 0x00C0 give 0x0080 and show
    // the four lines; flags 0 hide them.
    const bool higher = (menu.Context(0) & kHigherLevels) != 0;
    for (uint16_t id :
         {menuid::kItemAnalogIOPropertiesAoutCalLimits, menuid::kItemAnalogIOPropertiesAinRange,
          menuid::kItemAnalogIOPropertiesAinCalLimits, menuid::kItemAnalogIOPropertiesAinFrequency})
        if (EMenuItem* item = menu.findItem(id))
            item->SetVisibility(frontpanel::keyboard::ShownIf(higher));
}

// One entry per output before "AOUT CAL LIM", one per input with a gain
// before "AIN RANGE" (in list order); entries made earlier are kept.
void AddChannelEntries(EMenu& menu, const AnalogConfig& config) {
    auto insertBefore = [&menu](uint16_t beforeId, uint16_t id, uint16_t code) {
        // Makes a repeated attach harmless for entries already present. The code is compared as
        // well as the ID, so an output and an input that share an ID do not suppress each other.
        if (EMenuItem* existing = menu.findItem(id); existing && existing->Code() == code) return;
        auto* item = new EMenuItem("", id, code);
        item->SetOwner(&menu);
        // If the anchor line is missing, the entry goes to the end of the menu instead of being
        // lost.
        EMenuItem* before = menu.findItem(beforeId);
        framework::DoubleListNode* node = before ? menu.Items().FindNode(before) : nullptr;
        // Inserting each entry directly before the same anchor keeps the list order: outputs A and
        // B give A, anchor and then A, B, anchor.
        node ? menu.Items().InsertBefore(item, node) : menu.Items().Append(item);
    };
    for (io::AnalogOutputChannel* output : config.Channels().outputs)
        insertBefore(menuid::kItemAnalogIOPropertiesAoutCalLimits, output->Id(), kOutputEntry);
    for (io::AnalogInputChannel* input : config.Channels().inputs)
        if (input->GetFlags() & io::flags::kGain)
            insertBefore(menuid::kItemAnalogIOPropertiesAinRange, input->Id(), kGainEntry);
}

// "ANALOG OUTPUT PROPERTIES" for one output.
bool RunOutputProperties(io::AnalogOutputChannel& output, uint32_t flags) {
    // The output's ID becomes the second context word, which OutputOf reads back in the handlers
    // of this menu. Exchanging the two arguments would make it look up the wrong word.
    EMenu* properties = frontpanel::keyboard::FindMenu(menuid::kMenuAnalogOutputProperties);
    return properties && properties->Run(flags, output.Id());
}

} // namespace

// The channels must already be in the configuration, because their entries are made here and not
// when the menu opens.
void AttachAnalogMenus() {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuAnalogIOProperties);
    AnalogConfig* config = io::analog::Config();
    if (!menu || !config) return;
    AddChannelEntries(*menu, *config);
    frontpanel::keyboard::AttachRefresh(menuid::kMenuAnalogIOProperties, &RefreshConfiguration);
    frontpanel::keyboard::AttachPropertyHandlers(
        menuid::kMenuAnalogIOProperties,
        [](EMenu&, EMenuItem& item, uint32_t) {
            // The handlers capture nothing and ask for the configuration on each call, so they
            // keep no pointer that could outlive it. Without one the line is blank and edits do
            // nothing.
            AnalogConfig* c = io::analog::Config();
            return c ? ConfigurationText(*c, item) : framework::EString();
        },
        [](EMenu& m, EMenuItem& item, uint32_t) {
            AnalogConfig* c = io::analog::Config();
            // The driver is tested here because EditConfiguration dereferences it straight away.
            return c && frontpanel::keyboard::Driver() && EditConfiguration(*c, m, item);
        },
        [](EMenu&, EMenuItem& item, uint32_t) { return ConfigurationLabel(item); });
    // Closes the path from an output entry through the channel's Edit to the second property list.
    io::AnalogOutputChannel::SetConfigurationEditor(&RunOutputProperties);
    frontpanel::keyboard::AttachRefresh(menuid::kMenuAnalogOutputProperties,
                                        &RefreshOutputProperties);
    frontpanel::keyboard::AttachPropertyHandlers(
        menuid::kMenuAnalogOutputProperties,
        [](EMenu& m, EMenuItem& item, uint32_t) {
            io::AnalogOutputChannel* output = OutputOf(m);
            return output ? OutputPropertyText(*output, item) : framework::EString();
        },
        [](EMenu& m, EMenuItem& item, uint32_t) {
            io::AnalogOutputChannel* output = OutputOf(m);
            AnalogConfig* c = io::analog::Config();
            // Output, configuration and driver are each needed by EditOutputProperty, which takes
            // the first two by reference.
            return output && c && frontpanel::keyboard::Driver() &&
                   EditOutputProperty(*c, *output, item);
        },
        [](EMenu&, EMenuItem& item, uint32_t) { return OutputPropertyLabel(item); });
}

// Clears only the editor hook held by the channel class. The menu handlers stay attached and rely
// on their own test for a missing configuration.
void DetachAnalogMenus() {
    io::AnalogOutputChannel::SetConfigurationEditor(nullptr);
}

bool RunAnalogConfiguration(uint32_t browseFlags) {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuAnalogIOProperties);
    AnalogConfig* config = io::analog::Config();
    if (!menu || !config) return false;
    // The flags become the first context word, which RefreshConfiguration reads; the second is 0
    // because this menu belongs to no single output. A run without changes ends here, with no
    // message and no write.
    if (!menu->Run(browseFlags, 0)) return false;
    // The message depends on the driver, the save does not: changes are stored even when nothing
    // can be displayed.
    if (frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver())
        frontpanel::edit::showPromptText(*kb, text::kStoringProperties,
                                         frontpanel::edit::prompt::kClearKeys |
                                             frontpanel::edit::prompt::kPause2s);
    SaveRecords(*config);
    return true;
}

} // namespace diagnostics

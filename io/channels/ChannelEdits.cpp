// The front-panel edits of the I/O channels, on the panel's editors.
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/DigitalChannels.h"

#include "framework/EditContext.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/FrontPanel.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/channels/ChannelTexts.h"

#include <mutex>

namespace io {

namespace {

constexpr float kGainLow = 0.05f;
constexpr float kGainHigh = 10.0f;
constexpr int kGainDecimals = 3;
constexpr int kValueDecimals = 1;

int BankOf(uint32_t flags) {
    return (flags & flags::kEditBank1) ? 1 : 0;
}

framework::EString LabelOf(const framework::EditContext* context, const IOChannel& channel,
                           uint32_t flags) {
    return context && context->HasLabel() ? context->Label() : channel.Name(flags);
}

} // namespace

bool DigOutChannel::Edit(framework::EditContext* context, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    const int bank = BankOf(flags);
    bool state = stateOfBank(bank);
    if (!p->EditOnOff(state, LabelOf(context, *this, flags),
                      framework::LookupText(text::OnOff(false), 0),
                      framework::LookupText(text::OnOff(true), 0)))
        return false;
    setState(state, bank, false);
    return true;
}

bool AnaOutChannel::Edit(framework::EditContext* context, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    const int bank = BankOf(flags);
    float value = ValueOfBank(bank);
    if (!p->EditNumber(value, UnitsLow(), HighLimit(), LabelOf(context, *this, flags), Units(),
                       kValueDecimals))
        return false;
    setValue(value, bank, Force::Yes, Calibrated::Yes);
    return true;
}

bool I2CAnalogOutputChannel::Edit(framework::EditContext* context, uint32_t flags) {
    if (!AnaOutChannel::Edit(context, flags)) return false;
    selectSource(1);
    return true;
}

namespace {

std::mutex gEditorMutex;
AnalogOutputChannel::ConfigurationEditor gEditor;

} // namespace

void AnalogOutputChannel::SetConfigurationEditor(ConfigurationEditor editor) {
    std::lock_guard<std::mutex> lock(gEditorMutex);
    gEditor = std::move(editor);
}

bool AnalogOutputChannel::Edit(framework::EditContext* context, uint32_t flags) {
    if (!(flags & framework::fmtflags::kRemoteForm)) {
        ConfigurationEditor editor;
        {
            std::lock_guard<std::mutex> lock(gEditorMutex);
            editor = gEditor;
        }
        return editor && editor(*this, flags);
    }
    if (!AnaOutChannel::Edit(context, flags)) return false;
    selectSource(1);
    return true;
}

namespace {

std::mutex gGainHookMutex;
std::function<void()> gGainHook;

} // namespace

void AnalogInputChannel::SetGainHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(gGainHookMutex);
    gGainHook = std::move(hook);
}

// The units of every input follow the gains, so an accepted gain applies
// the A/D range again (the gain hook).
bool AnalogInputChannel::Edit(framework::EditContext*, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    float g = Gain();
    if (!p->EditNumber(g, kGainLow, kGainHigh,
                       framework::FormatString(
                           framework::LookupText(ids::text::kGainFormat, 0).c_str(), Name(flags)),
                       framework::EString(), kGainDecimals))
        return false;
    SetGain(g);
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(gGainHookMutex);
        hook = gGainHook;
    }
    if (hook) hook();
    return true;
}

} // namespace io

/*
 * Builds the analog configuration over the I/O map's channels, connects it to the map and the
 * front panel, and gives the rest of the program free functions that act on the installed
 * instance. Creation registers two hooks that hold a plain pointer to the configuration, so they
 * must be removed before the owner lets the object go. The load, check and calibrate functions all
 * reach the instance through Config() and do nothing, or return false, while it is null.
 */
#include "io/analog/AnalogModule.h"

#include "framework/FrontPanel.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/map/IOMap.h"

#include <memory>

namespace io {

namespace analog {
namespace {

constexpr uint32_t kPromptPause2s = 0x20; // the prompt's two-second pause

constinit framework::ModuleSlot<AnalogConfig> gSlot;

// Remembers which map carries the range hook, because DestroyAnalogConfig receives only the owner.
map::IOMap*& HookedMap() {
    static map::IOMap* map = nullptr;
    return map;
}

} // namespace

AnalogConfig& CreateAnalogConfig(framework::ModuleOwner<AnalogConfig>& owner, map::IOMap& map,
                                 storage::FileSystem* fs) {
    // Removes the hooks of an earlier configuration first; they would otherwise point at an object
    // that is being replaced.
    DestroyAnalogConfig(owner);
    AnalogChannels c;
    c.inputs = map.Channels().AnalogInputs();
    c.outputs = map.Channels().AnalogOutputs();
    c.refGround = map.Find<AnalogInputChannel>("REF_GND");
    c.ref4096 = map.Find<AnalogInputChannel>("REF_4096_MV");
    c.calibrationLock = &map.CalibrationLock();
    c.channelChecksum = map.GetSignals().MemberIdChecksum();
    AnalogConfig* config = &owner.Create(std::move(c));
    config->SetFileSystem(fs);
    HookedMap() = &map;
    map.SetADRangeHook([config] { config->ApplyADRange(); });
    AnalogInputChannel::SetGainHook([config] { config->ApplyADRange(); });
    config->SetShowText([](const framework::EString& text) {
        if (framework::panel::Services* p = framework::panel::Get()) p->ShowLine(text);
    });
    config->SetShowResult([](const framework::EString& text) {
        if (framework::panel::Services* p = framework::panel::Get())
            p->ShowPrompt(text, kPromptPause2s);
    });
    return *config;
}

framework::ModuleSlot<AnalogConfig>& ConfigSlot() {
    return gSlot;
}

AnalogConfig* Config() {
    return gSlot.Get();
}

void LoadOutputConfiguration() {
    AnalogConfig* c = Config();
    if (!c) return;
    if (storage::FileSystem* fs = c->GetFileSystem()) c->LoadDAC(*fs);
}

void LoadInputConfiguration() {
    AnalogConfig* c = Config();
    if (!c) return;
    if (storage::FileSystem* fs = c->GetFileSystem()) c->LoadADC(*fs);
    // Runs even without a file system, so the inputs then take the settings already held.
    c->ApplyADRange();
}

bool InputsCalibrated() {
    return Config() && Config()->AdCalibrated();
}

bool OutputsCalibrated() {
    return Config() && Config()->AllDACalibrated();
}

bool CalibrateInputs() {
    return Config() && Config()->CalibrateAD(false);
}

bool CalibrateOutputs() {
    AnalogConfig* c = Config();
    if (!c || !c->CalibrateAllDA(false)) return false;
    if (storage::FileSystem* fs = c->GetFileSystem()) c->SaveDAC(*fs);
    // True means that an output calibrated, whatever status SaveDAC returned.
    return true;
}

void DestroyAnalogConfig(framework::ModuleOwner<AnalogConfig>& owner) {
    AnalogInputChannel::SetGainHook(nullptr);
    if (HookedMap()) HookedMap()->SetADRangeHook(nullptr);
    HookedMap() = nullptr;
    owner.Reset();
}

} // namespace analog

} // namespace io

#include "io/analog/AnalogModule.h"

#include "framework/FrontPanel.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/map/IOMap.h"

#include <memory>

namespace analog {
namespace {

constexpr uint32_t kPromptPause2s = 0x20; // the prompt's two-second pause

std::unique_ptr<AnalogConfig>& Instance() {
    static std::unique_ptr<AnalogConfig> config;
    return config;
}

iomap::IOMap*& HookedMap() {
    static iomap::IOMap* map = nullptr;
    return map;
}

} // namespace

AnalogConfig& CreateAnalogConfig(iomap::IOMap& map, FileSystem* fs) {
    DestroyAnalogConfig();
    AnalogChannels c;
    c.inputs = map.channels().analogInputs();
    c.outputs = map.channels().analogOutputs();
    c.refGround = map.find<AnalogInputChannel>("REF_GND");
    c.ref4096 = map.find<AnalogInputChannel>("REF_4096_MV");
    c.calibrationLock = &map.calibrationLock();
    c.channelChecksum = map.signals().MemberIdChecksum();
    Instance() = std::make_unique<AnalogConfig>(std::move(c));
    Instance()->setFileSystem(fs);
    HookedMap() = &map;
    AnalogConfig* config = Instance().get();
    map.setADRangeHook([config] { config->applyADRange(); });
    AnalogInputChannel::SetGainHook([config] { config->applyADRange(); });
    config->setShowText([](const EString& text) {
        if (panel::Services* p = panel::Get()) p->ShowLine(text);
    });
    config->setShowResult([](const EString& text) {
        if (panel::Services* p = panel::Get()) p->ShowPrompt(text, kPromptPause2s);
    });
    return *config;
}

AnalogConfig* Config() {
    return Instance().get();
}

void LoadOutputConfiguration() {
    AnalogConfig* c = Config();
    if (!c) return;
    if (FileSystem* fs = c->fileSystem()) c->loadDAC(*fs);
}

void LoadInputConfiguration() {
    AnalogConfig* c = Config();
    if (!c) return;
    if (FileSystem* fs = c->fileSystem()) c->loadADC(*fs);
    c->applyADRange();
}

bool InputsCalibrated() {
    return Config() && Config()->adCalibrated();
}

bool OutputsCalibrated() {
    return Config() && Config()->allDACalibrated();
}

bool CalibrateInputs() {
    return Config() && Config()->calibrateAD(false);
}

bool CalibrateOutputs() {
    AnalogConfig* c = Config();
    if (!c || !c->calibrateAllDA(false)) return false;
    if (FileSystem* fs = c->fileSystem()) c->saveDAC(*fs);
    return true;
}

void DestroyAnalogConfig() {
    AnalogInputChannel::SetGainHook(nullptr);
    if (HookedMap()) HookedMap()->setADRangeHook(nullptr);
    HookedMap() = nullptr;
    Instance().reset();
}

} // namespace analog

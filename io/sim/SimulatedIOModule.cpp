/*
 * Owns the simulated devices and routes text command lines to them. devices_ holds the ownership,
 * while commandDevices_ holds plain pointers to those devices a command may name, so a device in
 * the second list must also be in the first. Both ways of adding a device refuse a name already
 * taken and connect the device to the one audit queue. ExecuteLine looks up the first word in the
 * command list and hands the same token stream on to the device found.
 */
#include "io/sim/SimulatedIOModule.h"

namespace io {

namespace sim {

namespace {

constinit framework::ModuleSlot<SimulatedIOModule> gSlot;

} // namespace

SimulatedIOModule::SimulatedIOModule() = default;

SimulatedIOModule::~SimulatedIOModule() {
    // The devices point at audit_, a member of this object, so they are detached while both still
    // exist.
    for (auto& d : devices_)
        d->SetAuditQueue(nullptr);
}

AppSimulatedIODevice* SimulatedIOModule::CreateDevice(const DeviceSpec& desc,
                                                      storage::FileSystem* fs) {
    if (desc.name == nullptr || Find(desc.name) != nullptr) return nullptr;
    auto device = std::make_unique<AppSimulatedIODevice>(
        desc.name, desc.id, desc.analogIn, desc.analogOut, desc.digitalIn, desc.digitalOut);
    device->SetAuditQueue(&audit_);
    // The record is only attached here; reading it is a separate step, which
    // LoadCommandDeviceRecords does for the command devices.
    if (fs != nullptr && desc.record != nullptr && desc.record[0] != '\0')
        device->SetRecord(fs, desc.record);
    // Taken before the move empties the unique_ptr; growth of devices_ moves the owners, not the
    // devices, so the pointer stays good.
    AppSimulatedIODevice* raw = device.get();
    devices_.push_back(std::move(device));
    if (desc.commandDevice) commandDevices_.push_back(raw);
    return raw;
}

AppSimulatedIODevice*
SimulatedIOModule::AddCommandDevice(std::unique_ptr<AppSimulatedIODevice> device) {
    if (!device || Find(device->PrimaryName()) != nullptr) return nullptr;
    device->SetAuditQueue(&audit_);
    AppSimulatedIODevice* raw = device.get();
    devices_.push_back(std::move(device));
    commandDevices_.push_back(raw);
    return raw;
}

AppSimulatedIODevice* SimulatedIOModule::Find(const framework::EString& name) const {
    for (const auto& d : devices_)
        if (d->PrimaryName() == name) return d.get();
    return nullptr;
}

AppSimulatedIODevice* SimulatedIOModule::FindCommandDevice(const framework::EString& name) const {
    for (AppSimulatedIODevice* d : commandDevices_)
        if (d->PrimaryName() == name) return d;
    return nullptr;
}

void SimulatedIOModule::LoadCommandDeviceRecords() {
    for (AppSimulatedIODevice* d : commandDevices_)
        d->Load();
}

bool SimulatedIOModule::IsSimulatorLine(const char* text, int length) const {
    SimLineTokens tokens(text, length, [this](const framework::EString& word) {
        return FindCommandDevice(word) != nullptr ? simtok::kSimulatedDevice : 0;
    });
    return tokens.Advance() == simtok::kSimulatedDevice;
}

bool SimulatedIOModule::ExecuteLine(const char* text, int length, framework::TextOutput& reply) {
    AppSimulatedIODevice* device = nullptr;
    SimLineTokens tokens(text, length, [&](const framework::EString& word) {
        if (device != nullptr) return 0; // only the first word names the device
        device = FindCommandDevice(word);
        return device != nullptr ? simtok::kSimulatedDevice : 0;
    });
    // The stream now stands on the device name, which is where Execute expects it.
    if (tokens.Advance() != simtok::kSimulatedDevice || device == nullptr) return false;
    return device->Execute(tokens, reply);
}

framework::ModuleSlot<SimulatedIOModule>& SimulatorSlot() {
    return gSlot;
}

SimulatedIOModule* Module() {
    return gSlot.Get();
}

} // namespace sim

} // namespace io

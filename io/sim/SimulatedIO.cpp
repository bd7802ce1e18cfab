/*
 * Owns the simulated devices and routes command lines to them. Devices that join get the module's
 * audit queue, and those that take commands are also listed by raw pointers into the owning list.
 * A command line is scanned with a classifier that looks its first word up in that list, and the
 * same token stream, standing on the name, then goes to the device. The mutex guards only the slot
 * that holds the module, not calls made on the module.
 */
#include "io/sim/SimulatedIO.h"

#include <mutex>

namespace sim {

namespace {

std::mutex& moduleMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<SimulatedIOModule>& moduleSlot() {
    static std::unique_ptr<SimulatedIOModule> m;
    return m;
}

} // namespace

SimulatedIOModule::SimulatedIOModule() = default;

// Each device lets go of the queue under its own lock, so no output write can post to it after
// this loop.
SimulatedIOModule::~SimulatedIOModule() {
    for (auto& d : devices_)
        d->setAuditQueue(nullptr);
}

AppSimulatedIODevice* SimulatedIOModule::createDevice(const DeviceSpec& desc, FileSystem* fs) {
    // Names must be unique, since the lookups return the first match.
    if (desc.name == nullptr || find(desc.name) != nullptr) return nullptr;
    auto device = std::make_unique<AppSimulatedIODevice>(
        desc.name, desc.id, desc.analogIn, desc.analogOut, desc.digitalIn, desc.digitalOut);
    device->setAuditQueue(&audit_);
    if (fs != nullptr && desc.record != nullptr && desc.record[0] != '\0')
        device->setRecord(fs, desc.record);
    AppSimulatedIODevice* raw = device.get();
    devices_.push_back(std::move(device));
    if (desc.commandDevice) commandDevices_.push_back(raw);
    return raw;
}

AppSimulatedIODevice*
SimulatedIOModule::addCommandDevice(std::unique_ptr<AppSimulatedIODevice> device) {
    // A refused device is destroyed on return, because the caller has already given up ownership.
    if (!device || find(device->PrimaryName()) != nullptr) return nullptr;
    device->setAuditQueue(&audit_);
    AppSimulatedIODevice* raw = device.get();
    devices_.push_back(std::move(device));
    commandDevices_.push_back(raw);
    return raw;
}

AppSimulatedIODevice* SimulatedIOModule::find(const EString& name) const {
    for (const auto& d : devices_)
        if (d->PrimaryName() == name) return d.get();
    return nullptr;
}

AppSimulatedIODevice* SimulatedIOModule::findCommandDevice(const EString& name) const {
    for (AppSimulatedIODevice* d : commandDevices_)
        if (d->PrimaryName() == name) return d;
    return nullptr;
}

void SimulatedIOModule::loadCommandDeviceRecords() {
    for (AppSimulatedIODevice* d : commandDevices_)
        d->load();
}

bool SimulatedIOModule::isSimulatorLine(const char* text, int length) const {
    SimLineTokens tokens(text, length, [this](const EString& word) {
        return findCommandDevice(word) != nullptr ? simtok::kSimulatedDevice : 0;
    });
    return tokens.advance() == simtok::kSimulatedDevice;
}

bool SimulatedIOModule::executeLine(const char* text, int length, TextOutput& reply) {
    AppSimulatedIODevice* device = nullptr;
    SimLineTokens tokens(text, length, [&](const EString& word) {
        if (device != nullptr) return 0; // only the first word names the device
        device = findCommandDevice(word);
        return device != nullptr ? simtok::kSimulatedDevice : 0;
    });
    // The device reads on from the token after its name. A second device name in the line is
    // unrecognised, as the classifier answers 0 once a device is set.
    if (tokens.advance() != simtok::kSimulatedDevice || device == nullptr) return false;
    return device->execute(tokens, reply);
}

SimulatedIOModule* Module() {
    std::lock_guard<std::mutex> lock(moduleMutex());
    return moduleSlot().get();
}

SimulatedIOModule& CreateModule() {
    std::lock_guard<std::mutex> lock(moduleMutex());
    // Pointers to an earlier module or its devices are invalid from here on.
    moduleSlot() = std::make_unique<SimulatedIOModule>();
    return *moduleSlot();
}

void DestroyModule() {
    std::unique_ptr<SimulatedIOModule> old;
    {
        std::lock_guard<std::mutex> lock(moduleMutex());
        // The module is only moved out under the lock and is destroyed after its release, so its
        // teardown neither blocks callers of Module() nor deadlocks if it calls Module() itself.
        old = std::move(moduleSlot());
    }
}

} // namespace sim

// The simulated I/O module: owns the simulated devices of the run, keeps the
// simulator device list (the devices the simulator commands address) and
// the audit queue to the console, and is reached through sim::Module().
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "io/sim/ESimulatedIODriver.h"
#include "io/sim/SimAuditQueue.h"
#include "storage/Forward.h"

#include <memory>
#include <vector>

namespace io {

namespace sim {

struct DeviceSpec {
    const char* name;
    uint16_t id;
    int analogIn, analogOut, digitalIn, digitalOut;
    const char* record; // null or empty: no state record
    bool commandDevice; // member of the simulator device list
};

class SimulatedIOModule {
public:
    SimulatedIOModule();
    ~SimulatedIOModule();
    SimulatedIOModule(const SimulatedIOModule&) = delete;
    SimulatedIOModule& operator=(const SimulatedIOModule&) = delete;

    // Creates a device wired to the audit queue and, with a file system, to
    // its record (not yet loaded). Null when a device of that name exists.
    AppSimulatedIODevice* CreateDevice(const DeviceSpec& desc, storage::FileSystem* fs);
    // Takes a device made elsewhere (the plant's) into the simulator device
    // list, after the others; null when a device of that name exists.
    AppSimulatedIODevice* AddCommandDevice(std::unique_ptr<AppSimulatedIODevice> device);
    AppSimulatedIODevice* Find(const framework::EString& name) const;
    // Only members of the simulator device list; others give null.
    AppSimulatedIODevice* FindCommandDevice(const framework::EString& name) const;
    const std::vector<AppSimulatedIODevice*>& CommandDevices() const { return commandDevices_; }
    // Each device of the simulator device list loads its record.
    void LoadCommandDeviceRecords();

    SimAuditQueue& Audit() { return audit_; }
    // The console that audit lines go to; null drops them.
    void SetConsole(framework::TextOutput* console) { audit_.SetConsole(console); }

    // A whole text line whose first word names a device of the simulator
    // device list. False when it does not (the line is then no simulator
    // command) or when the command is malformed.
    bool ExecuteLine(const char* text, int length, framework::TextOutput& reply);
    bool IsSimulatorLine(const char* text, int length) const;

private:
    SimAuditQueue audit_;
    std::vector<std::unique_ptr<AppSimulatedIODevice>> devices_;
    std::vector<AppSimulatedIODevice*> commandDevices_;
};

// Where the module of the run is installed: Module() is null before an
// owner creates it and once the owner has let it go.
framework::ModuleSlot<SimulatedIOModule>& SimulatorSlot();
SimulatedIOModule* Module();

} // namespace sim

} // namespace io

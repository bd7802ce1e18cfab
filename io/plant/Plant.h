// Plant: the closed-loop plant behind the simulated I/O boards of a run. It
// reads the raw outputs of the output boards, steps the model every 100 ms
// of instrument time on its own thread, and writes the main board's A/D
// counts (skipping the inputs pinned by SIMRBD SET AIN). It adds "SIMPLANT"
// to the simulator device list and keeps its settings in its own file.
#pragma once

#include "framework/Forward.h"
#include "io/plant/PlantCommand.h"
#include "io/plant/PlantModel.h"
#include "io/plant/PlantParameters.h"
#include "platform/Thread.h"
#include "platform/WaitCondition.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace io {
class ESimulatedIODriver;
} // namespace io

namespace io::sim {
class SimulatedIOModule;
}

namespace plant {

class Plant {
public:
    static constexpr int kMaxStepsPerWake = 600;
    static constexpr int kMinWakeHostMs = 5;

    // `file`: the settings file ("" keeps none).
    explicit Plant(std::string file, SourceOracle oracle = {});
    ~Plant(); // stops the thread

    // After the boards are built: finds them, adds "SIMPLANT", loads the
    // settings and pins, and steps once so that every modelled input is
    // consistent before any task reads it. False without the boards.
    bool Attach(io::sim::SimulatedIOModule& module);
    // The stepping thread (after the I/O has started), and its end (before
    // the boards go).
    void Start();
    void Stop();
    void Detach();

    // One step now: snapshot, model, inputs. The thread calls it.
    void StepOnce();
    // Runs a SIMPLANT command; false when it was not carried out.
    bool Execute(const PlantCommand& command, framework::TextOutput& reply);

    bool Running() const { return mode_; }
    uint64_t Steps() const;
    // The last frame the model computed (a copy, under the plant lock).
    InputFrame Frame() const;

private:
    void Run();
    OutputImage GetSnapshot() const;
    void Save();
    bool Set(const PlantCommand& command);
    bool Clear(const PlantCommand& command);
    bool Print(const PlantCommand& command, framework::TextOutput& reply) const;
    bool PrintInputs(const PlantCommand& command, framework::TextOutput& reply) const;

    std::string file_;
    mutable std::mutex mutex_; // the model, the parameters, the boards
    Parameters params_;
    Model model_;
    io::ESimulatedIODriver* main_ = nullptr;
    io::ESimulatedIODriver* relay_ = nullptr;
    io::ESimulatedIODriver* valve_ = nullptr;
    io::ESimulatedIODriver* lamp0_ = nullptr;
    io::ESimulatedIODriver* lamp1_ = nullptr;
    uint32_t savedPins_ = 0;
    std::atomic<bool> mode_{true};

    std::mutex runMutex_;
    platform::WaitCondition wake_;
    bool stopping_ = false;
    platform::Thread thread_;
};

} // namespace plant

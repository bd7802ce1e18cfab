/*
 * Joins the plant model to the simulated boards. A step copies the outputs of five drivers into an
 * OutputImage, runs the model on it and writes the resulting counts to the main board. The
 * stepping thread and the SIMPLANT commands meet at mutex_, which guards the model, the parameters
 * and the board pointers, so a command falls between whole steps. runMutex_ guards just the stop
 * flag and the waits of the thread. Attach comes before Start, and Detach ends the thread before
 * it drops the boards.
 */
#include "io/plant/Plant.h"

#include "framework/TextOutput.h"
#include "io/plant/PlantDevice.h"
#include "io/plant/PlantFile.h"
#include "io/sim/SimulatedIOModule.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdio>

namespace plant {
namespace {

framework::EString Line(const std::string& text) {
    return framework::EString((text + "\r\n").c_str());
}

} // namespace

Plant::Plant(std::string file, SourceOracle oracle)
    : file_(std::move(file)), model_(std::move(oracle)) {}

// The thread runs on this object, so it has to be joined before the members are destroyed.
Plant::~Plant() {
    Stop();
}

bool Plant::Attach(io::sim::SimulatedIOModule& module) {
    std::lock_guard<std::mutex> lock(mutex_);
    main_ = module.Find("SIMRBD");
    relay_ = module.Find("SIMRELAY");
    valve_ = module.Find("SIMVALVE");
    lamp0_ = module.Find("SIMAOUT0");
    lamp1_ = module.Find("SIMAOUT1");
    // All five or none: later code tests main_ alone and then uses the other four, so a partial
    // set must not stay behind.
    if (!main_ || !relay_ || !valve_ || !lamp0_ || !lamp1_) {
        main_ = relay_ = valve_ = lamp0_ = lamp1_ = nullptr;
        return false;
    }
    // The device holds a reference to this object, which must therefore outlive any command sent
    // through the module.
    module.AddCommandDevice(std::make_unique<PlantDevice>(*this));
    uint32_t pins = 0;
    // The result is not needed: a load that fails leaves the defaults and no pins.
    if (!file_.empty()) LoadPlantFile(file_, params_, pins);
    // Bit ch of the mask stands for input ch, so 0x5 pins inputs 0 and 2.
    for (int ch = 0; ch < kInputs; ++ch)
        if (pins & (1u << ch)) main_->Pin(ch, 1);
    // Records what the file already holds; otherwise the first StepOnce would see a difference and
    // write the file again.
    savedPins_ = pins;
    model_.Configure(params_);
    // Comes after Configure because it takes the ambient temperature, the barometric pressure and
    // the noise seed from the configuration.
    model_.ColdStart();
    const InputFrame& f = model_.Step(GetSnapshot());
    main_->WriteModelInputs(f.counts.data(), f.present.data(), kInputs);
    return true;
}

// Stop runs before mutex_ is taken: the thread may be waiting for that mutex in StepOnce, and
// joining it while holding the mutex would hang.
void Plant::Detach() {
    Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    // A pin set since the last step is kept too.
    if (main_ && main_->PinMask() != savedPins_) Save();
    main_ = relay_ = valve_ = lamp0_ = lamp1_ = nullptr;
}

// A second call while a thread exists does nothing. If the thread cannot be created, the inputs
// keep the counts that Attach wrote.
void Plant::Start() {
    std::lock_guard<std::mutex> lock(runMutex_);
    if (thread_.Joinable()) return;
    stopping_ = false;
    if (!thread_.Start([this] { Run(); }, platform::Thread::Role::Instrument, "plant"))
        platform::DebugOutput("Plant: no thread for the steps\r\n");
}

// The flag changes under runMutex_ so that Run cannot miss the wake between its test and its wait.
// The join is outside the lock, since Run needs that lock to see the flag and leave.
void Plant::Stop() {
    {
        std::lock_guard<std::mutex> lock(runMutex_);
        stopping_ = true;
        wake_.NotifyAll();
    }
    thread_.Join();
}

// Step k is due k * 100 ms of instrument time after the start. The thread
// sleeps until the next due step, at least a few host milliseconds, and runs
// every due step back to back; far behind, it re-bases its schedule.
void Plant::Run() {
    const uint64_t stepMs = static_cast<uint64_t>(kStepS * 1000.0);
    // The first step is due one period from now, as Attach has already run one.
    uint64_t due = platform::MonotonicMs() + stepMs;
    std::unique_lock<std::mutex> lock(runMutex_);
    while (!stopping_) {
        const uint64_t now = platform::MonotonicMs();
        if (now < due) {
            // Taken before the wait, so time spent in it counts towards the minimum: if the
            // instrument wait ends after 2 host ms, 3 ms of the 5 remain.
            const auto floor =
                platform::HostClock::now() + std::chrono::milliseconds(kMinWakeHostMs);
            auto stopping = [this] { return stopping_; };
            wake_.WaitForMs(lock, due - now, stopping);
            // A fast clock still leaves the host a few ms between wakes.
            const auto rest =
                std::chrono::ceil<std::chrono::milliseconds>(floor - platform::HostClock::now());
            if (!platform::IsManualClock() && rest.count() > 0)
                wake_.WaitForHostMs(lock, static_cast<uint64_t>(rest.count()), stopping);
            // Either wait may end early or on a stop, so the flag and the clock are read afresh.
            continue;
        }
        // Released while stepping so that Stop can set the flag without delay. The flag is looked
        // at again after the batch, so a stop may wait for up to kMaxStepsPerWake steps.
        lock.unlock();
        int ran = 0;
        while (due <= platform::MonotonicMs() && ran < kMaxStepsPerWake) {
            // With the mode off the schedule still advances, so switching it on again does not run
            // the steps that were passed over.
            if (mode_) StepOnce();
            due += stepMs;
            ++ran;
        }
        // 600 steps of 100 ms make up 60 s of instrument time. If more are still due after that,
        // they are dropped and the next step is one period from now.
        if (ran == kMaxStepsPerWake && due <= platform::MonotonicMs()) {
            platform::DebugOutput("Plant steps fell behind; schedule re-based\r\n");
            due = platform::MonotonicMs() + stepMs;
        }
        lock.lock();
    }
}

// The caller holds mutex_ and has checked main_, as there is no check here. The zero counts ask a
// driver for just its analog or just its digital outputs.
OutputImage Plant::GetSnapshot() const {
    OutputImage out;
    uint8_t unused = 0;
    main_->SnapshotOutputs(out.mainDac.data(), 4, &unused, 0);
    relay_->SnapshotOutputs(nullptr, 0, out.relay.data(), static_cast<int>(out.relay.size()));
    valve_->SnapshotOutputs(nullptr, 0, out.valve.data(), static_cast<int>(out.valve.size()));
    lamp0_->SnapshotOutputs(&out.photoLampDac, 1, &unused, 0);
    lamp1_->SnapshotOutputs(&out.o3LampDac, 1, &unused, 0);
    return out;
}

// Holds mutex_ from the snapshot to the write, because f refers to the frame inside the model.
// Does nothing while no boards are attached.
void Plant::StepOnce() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!main_) return;
    const InputFrame& f = model_.Step(GetSnapshot());
    main_->WriteModelInputs(f.counts.data(), f.present.data(), kInputs);
    // A pin set by SIMRBD SET AIN is kept in the settings file too.
    if (main_->PinMask() != savedPins_) Save();
}

uint64_t Plant::Steps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.Steps();
}

InputFrame Plant::Frame() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.Frame();
}

// The caller holds mutex_. The mask is recorded before the write, whatever its result, so a failed
// write is not repeated at each step.
void Plant::Save() {
    savedPins_ = main_ ? main_->PinMask() : savedPins_;
    if (!file_.empty()) SavePlantFile(file_, params_, savedPins_);
}

// Set, Clear and Print lock mutex_ themselves and it is not recursive, so it must not be held
// around this switch. The mode is atomic and needs no lock.
bool Plant::Execute(const PlantCommand& cmd, framework::TextOutput& reply) {
    using Verb = PlantCommand::Verb;
    switch (cmd.verb) {
    case Verb::Help:
        reply.WriteText(PlantHelpText("SIMPLANT"));
        return true;
    case Verb::Mode:
        mode_ = cmd.on;
        return true;
    case Verb::Print:
        return Print(cmd, reply);
    case Verb::Reset: {
        std::lock_guard<std::mutex> lock(mutex_);
        // Parameters and pins stay as they are, and the inputs keep their last counts until the
        // next step.
        model_.ColdStart();
        return true;
    }
    case Verb::Set:
        return Set(cmd);
    case Verb::Clear:
        return Clear(cmd);
    default:
        return false;
    }
}

// The kind of the value must match the kind of the parameter: the number 1 is refused for a
// switch, which takes ON or OFF and is stored as 1.0 or 0.0. A refused value neither reconfigures
// the model nor writes the file.
bool Plant::Set(const PlantCommand& cmd) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int i = params_.Find(cmd.name);
    if (i < 0) return false;
    const ParamKind kind = params_.Info(i).kind;
    bool ok = false;
    if (kind == ParamKind::Text && cmd.valueKind == PlantCommand::ValueKind::Text)
        ok = params_.SetText(i, cmd.text);
    else if (kind == ParamKind::Switch && cmd.valueKind == PlantCommand::ValueKind::Switch)
        ok = params_.SetNumber(i, cmd.on ? 1.0 : 0.0);
    else if (kind == ParamKind::Number && cmd.valueKind == PlantCommand::ValueKind::Number)
        ok = params_.SetNumber(i, cmd.number);
    if (!ok) return false;
    model_.Configure(params_);
    Save();
    return true;
}

bool Plant::Clear(const PlantCommand& cmd) {
    using Target = PlantCommand::Target;
    std::lock_guard<std::mutex> lock(mutex_);
    if (cmd.target == Target::Inputs) {
        // Compared by subtraction, since first + count could overflow for a huge count in the
        // command.
        if (!main_ || cmd.first < 0 || cmd.count <= 0 || cmd.count > kInputs - cmd.first)
            return false;
        main_->ReleasePins(cmd.first, cmd.count);
    } else if (cmd.target == Target::All) {
        params_.ResetAll();
        if (main_) main_->ReleasePins(0, kInputs);
        model_.Configure(params_);
    } else {
        const int i = params_.Find(cmd.name);
        if (i < 0) return false;
        params_.Reset(i);
        model_.Configure(params_);
    }
    // Released channels take the modelled value at once.
    if (main_) {
        const InputFrame& f = model_.Frame();
        // Writes the last frame again without a step, so it works with the model frozen too.
        main_->WriteModelInputs(f.counts.data(), f.present.data(), kInputs);
    }
    Save();
    return true;
}

// MODE, the parameters and the model's state pass through one name filter. A pattern that matches
// nothing prints nothing and still counts as carried out.
bool Plant::Print(const PlantCommand& cmd, framework::TextOutput& reply) const {
    if (cmd.target == PlantCommand::Target::Inputs) return PrintInputs(cmd, reply);
    std::string out;
    const std::string pattern = cmd.target == PlantCommand::Target::Name ? cmd.name : "*";
    auto add = [&](const std::string& name, const std::string& value) {
        if (PlantNameMatches(pattern, name))
            out += "SIMPLANT PRINT " + name + " = " + value + "\r\n";
    };
    add("MODE", mode_ ? "ON" : "OFF");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < params_.size(); ++i)
            add(params_.Info(i).name, params_.Show(i));
        model_.ForEachState(add);
    }
    if (!out.empty()) reply.WriteText(framework::EString(out.c_str()));
    return true;
}

// Shows what the board reads now beside the model's last count. Channels the model does not drive
// are tested first, so such a channel prints NONE even when it is pinned.
bool Plant::PrintInputs(const PlantCommand& cmd, framework::TextOutput& reply) const {
    const int first = cmd.hasRange ? cmd.first : 0;
    const int count = cmd.hasRange ? cmd.count : kInputs;
    if (first < 0 || count <= 0 || count > kInputs - first) return false;
    std::string out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!main_) return false;
        const InputFrame& f = model_.Frame();
        for (int ch = first; ch < first + count; ++ch) {
            const long value = main_->ReadAnalogInput(ch);
            const long model = f.counts[static_cast<size_t>(ch)];
            char buf[96];
            if (!f.present[static_cast<size_t>(ch)])
                std::snprintf(buf, sizeof buf, "SIMPLANT PRINT AIN %d = %ld, NONE", ch, value);
            else if (main_->Pinned(ch))
                std::snprintf(buf, sizeof buf, "SIMPLANT PRINT AIN %d = %ld, PINNED (MODEL %ld)",
                              ch, value, model);
            else
                std::snprintf(buf, sizeof buf, "SIMPLANT PRINT AIN %d = %ld, MODEL", ch, value);
            out += Line(buf).c_str();
        }
    }
    reply.WriteText(framework::EString(out.c_str()));
    return true;
}

} // namespace plant

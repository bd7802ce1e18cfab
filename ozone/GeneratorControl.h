// GeneratorControl: the ozone generator's state machine (off, idle,
// constant, reference and bench feedback, fixed drive), the lamp's drive
// with its ignition, and the learning of the drive table. It runs on the
// task "OzoneGenerator", one command at a time; everything it drives and
// reads goes through GeneratorIO, so it is tested without threads.
#pragma once

#include "framework/Forward.h"
#include "ozone/DriveTable.h"
#include "ozone/FeedbackLoop.h"
#include "ozone/Ozone.h"

#include <atomic>
#include <cstdint>

namespace ozone {

// The settings the generator reads at use.
struct GeneratorSettings {
    float minConcPpb = 25.0f;
    float defDriveMv = 800.0f;
    float cacheResolPpb = 2.0f;
    float driveStabilMv = 10.0f;
    float refDelayS = 60.0f, refFreqS = 1.0f;
    int refFilterSize = 4;
    float refInteg = 0.1f, refDeriv = 0.2f;
    float benchDelayS = 120.0f, benchFreqS = 10.0f;
    int benchFilterSize = 3;
    float benchInteg = 0.2f, benchDeriv = 0.5f;
};

class GeneratorIO {
public:
    virtual ~GeneratorIO() = default;
    virtual GeneratorSettings Settings() = 0;
    virtual void SetDriveMv(float mv) = 0;
    virtual float DriveFullScaleMv() = 0;
    virtual void SetLampStatus(bool lit) = 0; // "O3GEN_STATUS"
    virtual float ReferenceMv() = 0;          // "O3_GEN_REF_DET"
    virtual void PhotoLamp(bool on) = 0;
    virtual void SetAdjusting(bool on) = 0;        // the ozone-adjusting flag
    virtual void ReportReferenceLow(bool low) = 0; // WO3GENREF
    virtual float LatestPpb() = 0;                 // photometer, corrected latest
    virtual float ReportedPpb() = 0;               // photometer, reported
    virtual void StartTicks(uint32_t firstMs, uint32_t periodMs) = 0; // "o3tm"
    virtual void StopTicks() = 0;
    virtual void SaveTable(const DriveTable& table) = 0; // the DATA record
    virtual void WaitMs(uint32_t ms) = 0;
    // Takes the oldest command other than a feedback tick waiting on
    // "o3gq" (ticks before it are dropped); false when none waits.
    virtual bool TakeForeignCommand(GeneratorCommand& command) = 0;
};

// The command a generate request sends: below O3_MIN_CONC (or without a
// number) the fixed drive 0, which turns the lamp off.
GeneratorCommand GenerateRequest(float ozonePpb, float totalFlowLpm, GenMode mode,
                                 float minConcPpb);
// The standby command: the fixed drive O3_DEF_DRIVE.
GeneratorCommand StandbyRequest(float defDriveMv);

class GeneratorControl {
public:
    enum class State { Off, Idle, Const, Ref, Bench, Fixed };
    static constexpr float kLampOffMv = 20.0f;
    static constexpr float kDirectLightMv = 2500.0f;
    static constexpr float kIgnitionRiseMv = 10.0f;
    static constexpr float kIgnitionStepMv = 20.0f;
    static constexpr float kReferenceLowMv = 5.0f;
    static constexpr uint32_t kLightWaitMs = 5000;
    static constexpr uint32_t kIgnitionWaitMs = 1000;

    // `tableLock` ("o3gs") guards `table`.
    GeneratorControl(GeneratorIO& io, DriveTable& table, framework::AMXSemaphore& tableLock);

    void SetFitted(bool generator, bool referenceDetector, bool photometer);
    // Enters IDLE.
    void Begin(uint64_t nowMs);
    void Handle(const GeneratorCommand& command, uint64_t nowMs);
    // A command the ignition put back: it is handled before the next one
    // from the exchange.
    bool TakeHeld(GeneratorCommand& command);

    // Sets the drive, lighting the lamp first when needed. False when an
    // ignition was given up for a new command.
    bool SetDrive(float driveMv);

    State CurrentState() const { return state_; }
    bool Lit() const { return lit_; }
    const FeedbackLoop& Feedback() const { return feedback_; }

private:
    void Enter(State s, const GeneratorCommand& command, uint64_t nowMs);
    void Leave(uint64_t nowMs);
    void LampDark();
    bool Ignite(float driveMv);
    void BeginFeedback(bool bench, const GeneratorCommand& command, uint64_t nowMs);
    void Tick(uint64_t nowMs);
    DriveLookup Lookup(float ppb, float flowLpm);
    int Store(const DriveLookup& point);

    GeneratorIO& io_;
    DriveTable& table_;
    framework::AMXSemaphore& tableLock_;
    FeedbackLoop feedback_;
    GeneratorCommand held_;
    bool hasHeld_ = false;
    State state_ = State::Idle;
    // Read by other tasks (lit) and set by them (the fitting options).
    std::atomic<bool> lit_{false};
    std::atomic<bool> fitted_{false};
    std::atomic<bool> reference_{false};
    std::atomic<bool> photometer_{false};
};

} // namespace ozone

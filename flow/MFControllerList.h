// MFControllerList: the instrument's flow controllers and their groups. It
// distributes a group's flow request over its controllers, raises the four
// warnings of the flow system, supervises the controllers' pressures, zeroes
// their flow signals and stores their properties in "CONFIG/N480 MFC-%04x".
#pragma once

#include "flow/MFController.h"
#include "framework/AMXEventGroup.h"
#include "framework/AMXSemaphore.h"
#include "framework/DoubleListIterator.h"
#include "framework/Forward.h"
#include "framework/NamedObjectList.h"
#include "framework/Stopwatch.h"
#include "io/Forward.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace flow {

// Group masks: a controller belongs to mask m when (its group flags AND m)
// equals m, so kAll selects every controller.
namespace group {
constexpr uint16_t kAll = 0;
constexpr uint16_t kDiluent = 1; // the diluent group
constexpr uint16_t kSource = 2;  // the source-gas group
constexpr uint16_t kDil1 = 5;    // "DIL1" alone
constexpr uint16_t kCal1 = 6;    // "CAL1" alone
} // namespace group

// Walks the controllers of one group.
class MFCIterator : public framework::DoubleListIterator {
public:
    MFCIterator(framework::DoubleList* list, uint16_t mask);
    bool Accept(void* item) const override;
    MFController* FirstController() { return static_cast<MFController*>(First()); }
    MFController* NextController() { return static_cast<MFController*>(Next()); }

private:
    uint16_t mask_;
};

enum class ZeroCalKind { Manual, Automatic };

enum class ZeroCalResult {
    Busy,      // "MFCM" not obtained within 10 s
    NotDue,    // automatic: disabled, or the period has not passed
    Cancelled, // a dwell was cut short; nothing changed
    Done,      // every controller checked (some may have failed)
};

class MFControllerList : public framework::NamedObjectList {
public:
    static constexpr uint16_t kClassId = 10918;
    static constexpr int kRecordVersion = 3;
    static constexpr int kEditTimeoutMs = 10000;
    static constexpr int kZeroReadings = 10;
    static constexpr int kCalFailedSeconds = 9;
    static constexpr int kStoringSeconds = 2;
    // The flow status of a request that a group could not carry.
    static constexpr uint32_t kFlowFault = MFController::kSetPointRange;

    // What the list asks of other modules; empty members are skipped.
    struct Environment {
        // The current gas source's flow factor (1.0 when empty).
        std::function<float()> flowFactor;
        // Whether a diagnostic test is running (no pressure supervision).
        std::function<bool()> diagnosticActive;
        // The pressure limits (warn-low and warn-high of MFC_PRESS_LIMIT);
        // false when there are none (nothing is supervised).
        std::function<bool(float& low, float& high)> pressureLimits;
        // Shows a text on the front panel for some seconds.
        std::function<void(const framework::EString& text, int seconds)> show;
        // Closed in its override bank while the controllers are zeroed.
        io::DigOutChannel* inputValve = nullptr;
    };
    // How a zero calibration waits out a dwell: returns false to abandon
    // the calibration (a new action arrived).
    using DwellWait = std::function<bool(int ms)>;

    explicit MFControllerList(Environment environment);
    ~MFControllerList() override;

    // Takes ownership; appended in list order.
    MFController* AddController(MFController* controller);
    MFController* Find(uint16_t code) const;
    // The first controller of a group, or null.
    MFController* FirstOf(uint16_t mask) const;

    // Group operations.
    // Distributes `lpm` over the group: the smallest controller that can
    // carry what remains takes it, else the largest takes its full scale.
    // A request that cannot be turned into drives switches every controller
    // of the list off, so that source gas never flows undiluted.
    void RequestFlow(uint16_t mask, float lpm);
    void Off(uint16_t mask);
    void FullScale(uint16_t mask);
    // Sums over the group: measured flows and set-points of the controllers
    // that are on, full scales and pressures of all; NaN on overflow.
    float MeasuredFlow(uint16_t mask) const;
    float SetPoint(uint16_t mask) const;
    float Capacity(uint16_t mask) const;
    float Pressure(uint16_t mask) const;
    // The largest table precision of the group; 3 when it is empty.
    int Precision(uint16_t mask) const;

    // The status monitor's pass: every controller's pressure check, then the
    // warnings.
    void CheckPressures();
    bool PressureWarningActive() const;
    // The four warnings from the flow status and every controller's status.
    void UpdateWarnings();
    // A warning that went away clears its bit everywhere (MFController
    // kPressureBad, kSetPointRange, kCommFault or kZeroFailed).
    void ClearWarningBit(uint32_t bit);
    uint32_t FlowStatus() const;

    // Zero calibration (see ZeroCalResult). The dwells wait through `wait`
    // when given, else on the instrument clock until CancelZeroCalibration.
    ZeroCalResult ZeroCalibrate(ZeroCalKind kind, const DwellWait& wait = {});
    // Ends the dwell of a running calibration that waits on the clock.
    void CancelZeroCalibration();
    // Automatic calibration enabled and its period passed.
    bool AutoCalibrationDue() const;

    // Automatic calibration settings (stored with the properties).
    bool AutoCalEnabled() const;
    void SetAutoCalEnabled(bool on);
    float AutoCalPeriodMinutes() const;
    int AutoCalDwellSeconds() const;
    float AutoCalLimitPercent() const;
    // False (and unchanged) outside 1 to 10080 minutes, 1 to 120 s, 1 to 10 %.
    bool SetAutoCalPeriodMinutes(float minutes);
    bool SetAutoCalDwellSeconds(int seconds);
    bool SetAutoCalLimitPercent(float percent);
    // Restarts the time since the last calibration (tests, editors).
    void RestartAutoCalClock();

    // The record: "CONFIG/N480 MFC-%04x", keyed by the controllers' codes.
    framework::EString RecordName() const;
    // The record body: auto-calibration settings, then the list image with
    // each controller's properties. Loading takes what it can read whole.
    void StoreTo(framework::Archive& archive);
    void LoadFrom(framework::Archive& archive);
    // On the volume of `fs`; false when the record is missing or damaged
    // (what was read whole is kept) or could not be written.
    bool Load(storage::FileSystem& fs);
    // Shows "STORING MFC PROPERTIES" when `announce` is set.
    bool Store(storage::FileSystem& fs, bool announce);
    // The file system of Store calls made by the list itself.
    void SetStorage(storage::FileSystem* fs) { fs_ = fs; }
    storage::FileSystem* Storage() const { return fs_; }

    framework::AMXSemaphore& Lock() const { return listLock_; }
    framework::AMXSemaphore& EditLock() { return editLock_; }
    const Environment& Env() const { return env_; }
    float FlowFactor() const;

private:
    using Shares = std::vector<std::pair<MFController*, float>>;
    float Distribute(uint16_t mask, float remaining, Shares& shares,
                     std::vector<MFController*>& idle);
    bool AnyArithmeticFault() const;
    void AllOff();
    bool Dwell(const DwellWait& wait, int ms);
    bool RunZeroCalibration(ZeroCalKind kind, const DwellWait& wait);
    void CheckZero(MFController& c, float limitPercent);

    Environment env_;
    mutable framework::AMXSemaphore listLock_{"MFCL", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore editLock_{"MFCM", framework::AMXSemaphore::kResource};
    framework::AMXEventGroup cancel_{"MFCZ"};
    storage::FileSystem* fs_ = nullptr;

    // Under "MFCL".
    uint32_t flowStatus_ = 0;
    framework::Stopwatch autoCal_;
    float autoCalPeriod_ = 30.0f; // minutes
    int autoCalDwell_ = 60;       // seconds
    float autoCalLimit_ = 5.0f;   // percent of the drive full scale
};

} // namespace flow

// ESimulatedIODriver: a simulated I/O board that keeps its analog and
// digital inputs and outputs in memory, audits output writes, runs the
// simulator command language and keeps its state in a configuration record.
// AppSimulatedIODevice adds the translation of remote command tokens.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/EIntegerTranslator.h"
#include "framework/Forward.h"
#include "io/channels/IODevice.h"
#include "io/sim/SimCommand.h"
#include "io/sim/SimTokens.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace io {

class SimAuditQueue;
class SimPanel;

} // namespace io

namespace io {

class ESimulatedIODriver : public IODevice {
public:
    static constexpr uint16_t kClassId = 0x90BA;
    static constexpr int kMaxChannels = 0xFFFF;
    static constexpr uint32_t kAuditBit = 0x1;
    using Clock = std::function<framework::DateTime()>;

    // Counts outside 0 to 65535 are taken as the nearest limit.
    ESimulatedIODriver(const framework::EString& name, uint16_t id, int analogIn, int analogOut,
                       int digitalIn, int digitalOut);
    ~ESimulatedIODriver() override;

    framework::EString Describe(uint32_t flags) const override; // the device name
    // All analog inputs, analog outputs, digital inputs, digital outputs.
    void Print(framework::TextOutput& channel, uint32_t flags) const override;
    // The state record: the named part, six 16-bit words, the buffer.
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    // The front-panel simulator panel (SimPanel is its model).
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    // The simulator code of the current token, or of the next one.
    virtual int TranslateToken(SimTokenSource& tokens, bool advance);

    // Primitives; each is atomic under "ESIM".
    int ReadDigitalInput(int channel) override;
    void WriteDigitalOutput(int channel, int value) override;
    int32_t ReadAnalogInput(int channel) override;
    void WriteAnalogOutput(int channel, uint16_t value) override;
    // Bit k set when input first + k is on; 0 unless 1 <= count <= 16 and
    // the whole range exists.
    uint16_t ReadDigitalInputs(int first, int count);
    // The range operations do nothing (false) unless first >= 0, count > 0
    // and the range lies within the channels of the kind.
    bool SetAnalogInputs(int first, int count, int32_t value);
    bool SetDigitalInputs(int first, int count, uint8_t value);
    bool SetAudit(SimKind kind, int first, int count, uint32_t mask, bool on);
    void SetTimeStamps(bool on);
    bool TimeStamps() const;
    // PRINT lines of the range (kind None: every channel of every kind).
    // The lines are composed under "ESIM" and written after it is given.
    bool Print(SimKind kind, int first, int count, framework::TextOutput& out) const;

    int Count(SimKind kind) const;
    // For the panel and tests; 0 outside the range.
    int32_t AnalogOutput(int channel) const;
    int DigitalOutput(int channel) const;
    uint32_t AuditWord(SimKind kind, int channel) const;

    // Attaches the state record; without one, save and load do nothing.
    void SetRecord(storage::FileSystem* fs, const framework::EString& path);
    bool Save();
    // Takes the stored state when the record's shape matches the device.
    bool Load();

    // Runs one command. The source's current token is the device name.
    // Returns true when the command was valid and carried out.
    virtual bool Execute(SimTokenSource& tokens, framework::TextOutput& reply);
    bool ExecuteCommand(const SimCommand& command, framework::TextOutput& reply);

    // Pinned analog inputs: SET AIN pins its range, so that a model driving
    // the inputs (the closed-loop plant) leaves them alone. Pins are not
    // part of the state record.
    bool Pinned(int channel) const;
    bool Pin(int first, int count);
    bool ReleasePins(int first, int count);
    // Bit k set when analog input k (below 32) is pinned.
    uint32_t PinMask() const;
    // The inputs a model computed: values[k] for every k < count with
    // present[k] set, except pinned channels; no audit, no save.
    void WriteModelInputs(const int32_t* values, const bool* present, int count);
    // Copies the outputs under "ESIM" (as many as the arrays hold).
    void SnapshotOutputs(int32_t* analog, int analogCount, uint8_t* digital,
                         int digitalCount) const;

    void SetAuditQueue(SimAuditQueue* queue);
    // The wall clock of audit time stamps (DateTime::Now by default).
    void setClock(Clock clock);

private:
    void EditChannel(SimPanel& model, framework::panel::Services& p);
    struct Snapshot;
    static bool InRange(int first, int count, int size);
    int SizeOf(SimKind kind) const;
    void Audit(bool digital, int channel, int32_t value);
    void AppendLines(SimKind kind, int first, int count,
                     std::vector<framework::EString>& lines) const;
    void Store(framework::Archive& archive);
    bool Parse(framework::Archive& archive, Snapshot& out) const;
    void Apply(Snapshot& snapshot);
    uint32_t BufferLength() const;

    mutable framework::AMXSemaphore esim_{"ESIM", framework::AMXSemaphore::kResource};
    std::vector<int32_t> analogIn_;
    std::vector<uint8_t> pinned_;
    std::vector<int32_t> analogOut_;
    std::vector<uint32_t> analogOutAudit_;
    std::vector<uint8_t> digitalIn_;
    std::vector<uint8_t> digitalOut_;
    std::vector<uint32_t> digitalOutAudit_;
    uint8_t timeStamps_ = 0;
    SimAuditQueue* auditQueue_ = nullptr;
    Clock clock_;
    std::unique_ptr<storage::ConfigRecord> record_;
};

class AppSimulatedIODevice : public ESimulatedIODriver {
public:
    static constexpr uint16_t kClassId = 0x1EA7;

    AppSimulatedIODevice(const framework::EString& name, uint16_t id, int analogIn, int analogOut,
                         int digitalIn, int digitalOut);
    int TranslateToken(SimTokenSource& tokens, bool advance) override;
    // The table alone: a remote token code to its simulator code.
    static int Translate(int tokenCode);

private:
    static const framework::EIntegerTranslator& Translator();
};

} // namespace io

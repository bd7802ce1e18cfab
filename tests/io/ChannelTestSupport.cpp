/*
 * Supplies the surroundings in which the I/O tests run: message texts, outputs that keep what is
 * written to them, a device that logs channel traffic, and simulated boards with a few channels.
 * TextTable registers a lookup with the framework, so it has to exist while channels or audit
 * lines are being formatted. The two text outputs guard their buffers with a mutex because lines
 * can arrive from another thread than the one that checks them. MiniMap creates the boards first,
 * then gives each channel a pointer to its board and a semaphore.
 */
#include "ChannelTestSupport.h"

#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/channels/ChannelTexts.h"

#include <chrono>
#include <map>

namespace iotest {

namespace {

// Answers with a fixed English text. An unknown id returns false and leaves the output string as
// it was.
bool Lookup(void*, uint16_t id, uint32_t, framework::EString& out) {
    static const std::map<uint16_t, const char*> kTexts = {
        {ids::text::kOn, "ON"},
        {ids::text::kOff, "OFF"},
        {ids::text::kDigitalInputFormat, "%S=%T"},
        {ids::text::kDigitalOutputFormat, "%S=%T"},
        {ids::text::kAnalogInputFormat, "%S=%0.1f %S"},
        {ids::text::kAnalogOutputFormat, "%S=%0.1f %S"},
        {15074, "JAN"},
        {30597, "FEB"},
        {7405, "MAR"},
        {63323, "APR"},
        {24856, "MAY"},
        {46422, "JUN"},
        {59996, "JUL"},
        {53581, "AUG"},
        {45516, "SEP"},
        {10179, "OCT"},
        {52023, "NOV"},
        {55747, "DEC"},
        // The pressure sensors' names and units.
        {17204, "DILUENT"},
        {44352, "CAL GAS"},
        {5364, "O3/PERM"},
        {28489, "SAMPLE"},
        {29841, "PSIG"},
        {14686, "IN-HG-A"},
        // The analog outputs' calibration on the front panel.
        {ids::text::kVoltZero, "%S VOLT-Z: %0.0f mV"},
        {ids::text::kVoltSpan, "%S VOLT-S: %0.0f mV"},
        {ids::text::kCurrentZero, "%S CURR-Z: %0.0f mV"},
        {ids::text::kCurrentSpan, "%S CURR-S: %0.0f mV"},
        {ids::text::kNotAutoCal, "NOT AUTO CAL. %S"},
        {ids::text::kPatternStep, "%3d%%"},
        {ids::text::kPatternPaused, "[%2d%%]"},
        {ids::text::kPatternPausedFull, "[%3d]"},
    };
    // The map is built on the first call and only read afterwards, so lookups need no lock.
    auto it = kTexts.find(id);
    if (it == kTexts.end()) return false;
    out = it->second;
    return true;
}

} // namespace

TextTable::TextTable() {
    framework::InstallTextLookup(Lookup, nullptr);
}
TextTable::~TextTable() {
    // Clears the lookup instead of restoring an earlier one, so of two overlapping tables the
    // first to go takes the texts from the other.
    framework::InstallTextLookup(nullptr, nullptr);
}

int Capture::Write(const char* data, int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.append(data, static_cast<size_t>(length));
    return length;
}

std::string Capture::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

// Splits a copy, so the lock is not held meanwhile. Text after the last CR LF counts as a line,
// but a closing CR LF adds no empty one: "a\r\nb" gives two lines, "a\r\n" one and empty text
// none.
std::vector<std::string> Capture::GetLines() const {
    const std::string t = Text();
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t p; (p = t.find("\r\n", start)) != std::string::npos; start = p + 2)
        out.push_back(t.substr(start, p - start));
    if (start < t.size()) out.push_back(t.substr(start));
    return out;
}

void Capture::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.clear();
}

int StalledConsole::Write(const char* data, int length) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Set before waiting so that WaitForWriter can see the blocked write. It is not reset, so
    // later calls return true at once.
    writerWaiting_ = true;
    cv_.notify_all();
    // Waiting releases the mutex, which lets Open and WaitForWriter in. The text is added only
    // after opening, and later writes pass straight through.
    cv_.wait(lock, [&] { return open_; });
    text_.append(data, static_cast<size_t>(length));
    return length;
}

void StalledConsole::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    // Writers and WaitForWriter share one condition variable, so all waiters are woken and check
    // their own condition.
    cv_.notify_all();
}

bool StalledConsole::WaitForWriter(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return writerWaiting_; });
}

std::string StalledConsole::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

// Every channel returns the same bit; the counter lets a test tell a real read from a remembered
// state.
int RecordingDevice::ReadDigitalInput(int) {
    ++digitalReads;
    return inputBit;
}
void RecordingDevice::WriteDigitalOutput(int channel, int value) {
    digitalWrites.emplace_back(channel, value);
}
int32_t RecordingDevice::ReadAnalogInput(int) {
    ++analogReads;
    return counts;
}
void RecordingDevice::WriteAnalogOutput(int channel, uint16_t value) {
    analogWrites.emplace_back(channel, value);
}

MiniMap::MiniMap() {
    // The four numbers after the id are the counts of analog inputs, analog outputs, digital
    // inputs and digital outputs. The null name means no state record, and the last value decides
    // whether command lines may address the board.
    rbd = module.CreateDevice({"SIMRBD", 0x77A2, 30, 4, 24, 40, nullptr, true}, nullptr);
    relay = module.CreateDevice({"SIMRELAY", 0x040F, 0, 0, 0, 16, nullptr, false}, nullptr);
    kbd = module.CreateDevice({"SIMKBD", 0x0B3C, 0, 0, 24, 0, nullptr, true}, nullptr);
    rbd->SetAnalogInputs(9, 1, 65536);
    // All inputs start at 1, so CONTROL_IN_1, which is active at 0, starts as OFF.
    rbd->SetDigitalInputs(0, 24, 1);
    kbd->SetDigitalInputs(0, 24, 1);
    controlIn1 = channels.Add(std::make_unique<io::DigitalInputChannel>(
        "CONTROL_IN_1", rbd, 0, 0, io::flags::kHardwareEnabled, semaphores.DigitalInputs()));
    controlOut4 = channels.Add(std::make_unique<io::DigitalOutputChannel>(
        "CONTROL_OUT_4", rbd, 3, 0, io::flags::kHardwareEnabled, semaphores.DigitalOutputs()));
    vent = channels.Add(std::make_unique<io::I2CDigitalOutputChannel>(
        "VENT_VALVE", relay, 1, 0, io::flags::kHardwareEnabled, semaphores.I2cDigitalOutputs()));
    ref4096 = channels.Add(std::make_unique<io::AnalogInputChannel>(
        "REF_4096_MV", 0xA424, rbd, 9, io::flags::kSignalListInput, semaphores.AnalogInputs()));
    mfcDrive1 = channels.Add(std::make_unique<io::AnalogOutputChannel>(
        "MFC_DRIVE_1", 0xFD44, rbd, 0, 0x1F, semaphores.AnalogOutputs()));
}

// Members are destroyed in reverse order of declaration, so the channels go before the semaphores
// and the boards they refer to.
MiniMap::~MiniMap() = default;

} // namespace iotest

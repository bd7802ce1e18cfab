// The instrument's wiring list as data: its I/O boards and every named
// signal with its board, bit or channel, active level, flags and
// conversion, in the order the map builds them.
#pragma once

#include <cstdint>
#include <span>

namespace io {

namespace map {

// The boards, in creation order.
enum class BoardId : uint8_t { Main, Relay, Valve, LampDrive0, LampDrive1, Keyboard };
constexpr int kBoardCount = 6;

struct BoardSpec {
    BoardId board;
    const char* name;
    uint16_t id;
    const char* record; // the board's state record
    int analogInputs;
    int analogOutputs;
    int digitalInputs;
    int digitalOutputs;
    bool simulatorCommands; // member of the simulator device list
};

// Start-up counts of one A/D channel of the main board (16 counts per mV).
struct StartupCounts {
    int channel;
    int32_t counts;
};
// The digital inputs of these boards start ON.
constexpr int kStartupInputsOn = 24;

enum class DigitalKind : uint8_t {
    Input,           // DigitalInputChannel on the main board
    Output,          // DigitalOutputChannel on the main board
    I2COutput,       // I2CDigitalOutputChannel on its expander board
    FrontPanelInput, // FPDigitalInputChannel (keyboard board fallback)
    FrontPanelOutput // FPDigitalOutputChannel (CPU board fallback)
};

// What else the map does with a digital signal once it exists.
enum class DigitalRole : uint8_t { None, ControlOutput, Blinker };

struct DigitalSpec {
    const char* name;
    DigitalKind kind;
    BoardId board;
    int bit;
    int activeLevel;
    DigitalRole role;
};

// Every digital channel is built with flag 0x1000 (hardware enabled).
constexpr uint32_t kDigitalFlags = 0x1000;

struct AnalogInputSpec {
    const char* name;
    uint16_t id;
    int adChannel;
    uint32_t flags;
    uint16_t conversionId; // a member of "RESOURCE/Tables", 0 for none
};
// The read-back inputs of the D/A outputs get this gain.
constexpr float kReadBackGain = 1.01f;

enum class AnalogOutputKind : uint8_t { MainBoard, LampDrive };

struct AnalogOutputSpec {
    const char* name;
    AnalogOutputKind kind;
    uint16_t id;
    BoardId board;
    int daChannel;
    const char* feedback; // read-back input, or null
    uint32_t flags;
    float countsLow;
    float countsHigh;
};

std::span<const BoardSpec> Boards();
const BoardSpec& Board(BoardId board);
std::span<const StartupCounts> MainBoardStartupCounts();
std::span<const DigitalSpec> DigitalSignals();
std::span<const AnalogInputSpec> AnalogInputs();
std::span<const AnalogOutputSpec> AnalogOutputs();

} // namespace map

} // namespace io

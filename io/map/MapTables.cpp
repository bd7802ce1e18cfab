/*
 * Holds the wiring list as constant arrays and hands them out as read-only views. IOMap walks each
 * array in row order to create boards, set start-up counts and build channels, so a row's position
 * decides when its item is made. Rows refer to each other by value: a signal names its board by
 * BoardId, and an analog output names its read-back input by text. Nothing here checks those
 * links, so a wrong name shows up only as a failed lookup when the map is built.
 */
#include "io/map/MapTables.h"
#include "ids/Tables.h"

namespace io {

namespace map {
namespace {

using enum BoardId;
using enum DigitalKind;
using enum DigitalRole;

// Rows must stand in BoardId order, because Board(BoardId) uses the enum value as the index. The
// four numbers are analog inputs, analog outputs, digital inputs and digital outputs, and the bits
// and channels used by the signal rows have to fit them: CONTROL_OUT_12 on bit 35 fits the main
// board's 40 digital outputs.
constexpr BoardSpec kBoards[] = {
    {Main, "SIMRBD", 0x77A2, "CONFIG/N480 SIMRB-2", 30, 4, 24, 40, true},
    {Relay, "SIMRELAY", 0x040F, "CONFIG/N480 SIMRY-2", 0, 0, 0, 16, false},
    {Valve, "SIMVALVE", 0x9244, "CONFIG/N480 SIMVL-1", 0, 0, 0, 8, false},
    {LampDrive0, "SIMAOUT0", 0x0F13, "CONFIG/N480 SIMA0-1", 0, 1, 0, 0, false},
    {LampDrive1, "SIMAOUT1", 0xFF2C, "CONFIG/N480 SIMA1-1", 0, 1, 0, 0, false},
    {Keyboard, "SIMKBD", 0x0B3C, "CONFIG/N480 SIMKB-3", 0, 0, 24, 0, true},
};
// Catches a missing or surplus row, but not two rows that have changed places.
static_assert(std::size(kBoards) == kBoardCount);

// At 16 counts per mV, the 65536 counts on channel 9 are 4096 mV, and the 20000 on channel 16 are
// 1250 mV. Channels without a row, such as 4 or 14, get no start-up value from this table.
constexpr StartupCounts kStartupCounts[] = {
    {0, 47990},  {1, 68000},  {2, 21500},  {3, 21500},  {5, 21500},  {9, 65536},
    {10, 60000}, {11, 75500}, {12, 15600}, {13, 40000}, {15, 0},     {16, 20000},
    {17, 20000}, {18, 44500}, {19, 37000}, {20, 38500}, {21, 38500}, {24, 800},
    {25, 800},   {26, 800},   {27, 800},   {28, 48000},
};

// The columns are name, kind, board, bit, active level and role. The kind selects the channel
// class, and the active level is 1 for the valve board's rows and 0 for all others. Signal numbers
// do not follow the bits: CONTROL_OUT_8 is bit 7, but CONTROL_OUT_9 is bit 32. The ControlOutput
// role takes effect on output kinds only, since the map handles inputs before it looks at that
// role. IOMap finds several of these signals by name, so a rename must be made there too.
constexpr DigitalSpec kDigital[] = {
    // Contact-closure inputs.
    {"CONTROL_IN_1", Input, Main, 0, 0, None},
    {"CONTROL_IN_2", Input, Main, 1, 0, None},
    {"CONTROL_IN_3", Input, Main, 2, 0, None},
    {"CONTROL_IN_4", Input, Main, 3, 0, None},
    {"CONTROL_IN_5", Input, Main, 4, 0, None},
    {"CONTROL_IN_6", Input, Main, 5, 0, None},
    {"CONTROL_IN_7", Input, Main, 16, 0, None},
    {"CONTROL_IN_8", Input, Main, 17, 0, None},
    {"CONTROL_IN_9", Input, Main, 18, 0, None},
    {"CONTROL_IN_10", Input, Main, 19, 0, None},
    {"CONTROL_IN_11", Input, Main, 20, 0, None},
    {"CONTROL_IN_12", Input, Main, 21, 0, None},
    // Contact-closure outputs, members of the control output list in order.
    {"CONTROL_OUT_1", Output, Main, 0, 0, ControlOutput},
    {"CONTROL_OUT_2", Output, Main, 1, 0, ControlOutput},
    {"CONTROL_OUT_3", Output, Main, 2, 0, ControlOutput},
    {"CONTROL_OUT_4", Output, Main, 3, 0, ControlOutput},
    {"CONTROL_OUT_5", Output, Main, 4, 0, ControlOutput},
    {"CONTROL_OUT_6", Output, Main, 5, 0, ControlOutput},
    {"CONTROL_OUT_7", Output, Main, 6, 0, ControlOutput},
    {"CONTROL_OUT_8", Output, Main, 7, 0, ControlOutput},
    {"CONTROL_OUT_9", Output, Main, 32, 0, ControlOutput},
    {"CONTROL_OUT_10", Output, Main, 33, 0, ControlOutput},
    {"CONTROL_OUT_11", Output, Main, 34, 0, ControlOutput},
    {"CONTROL_OUT_12", Output, Main, 35, 0, ControlOutput},
    // Status outputs.
    {"ST_SYSTEM_OK", Output, Main, 16, 0, None},
    {"ST_CAL_ACTIVE", Output, Main, 18, 0, None},
    {"ST_DIAG_MODE", Output, Main, 19, 0, None},
    {"ST_TEMP_ALARM", Output, Main, 20, 0, None},
    {"ST_PRESS_ALARM", Output, Main, 21, 0, None},
    // Relay board.
    {"RELAY_WATCHDOG", I2COutput, Relay, 0, 0, None},
    {"VENT_VALVE", I2COutput, Relay, 1, 0, None},
    {"GPT_VALVE", I2COutput, Relay, 5, 0, None},
    {"PHOTO_REF_VALVE", I2COutput, Relay, 6, 0, None},
    {"O3_GEN_VALVE", I2COutput, Relay, 7, 0, None},
    {"O3_PUMP_ON", I2COutput, Relay, 8, 0, None},
    {"OUTPUT_VALVE_B", I2COutput, Relay, 10, 0, None},
    {"PERM_VALVE_1", I2COutput, Relay, 11, 0, None},
    {"PERM_HTR_1", I2COutput, Relay, 13, 0, None},
    {"PHOTO_LAMP_HEATER", I2COutput, Relay, 14, 0, None},
    {"O3_GEN_HEATER", I2COutput, Relay, 15, 0, None},
    // Valve driver board (active high).
    {"VALVE_WATCHDOG", I2COutput, Valve, 0, 1, None},
    {"CYL_VALVE_1", I2COutput, Valve, 1, 1, None},
    {"CYL_VALVE_2", I2COutput, Valve, 2, 1, None},
    {"CYL_VALVE_3", I2COutput, Valve, 3, 1, None},
    {"CYL_VALVE_4", I2COutput, Valve, 4, 1, None},
    {"PURGE_VALVE", I2COutput, Valve, 5, 1, None},
    {"INPUT_VALVE", I2COutput, Valve, 6, 1, None},
    // Front panel.
    {"MAINT_MODE", FrontPanelInput, Keyboard, 5, 0, None},
    {"LANG2_SELECT", FrontPanelInput, Keyboard, 6, 0, None},
    {"AUDIBLE_BEEPER", FrontPanelOutput, Keyboard, 22, 0, None},
    {"ACTIVE_LED", FrontPanelOutput, Keyboard, 16, 0, Blinker},
    {"AUTO_LED", FrontPanelOutput, Keyboard, 17, 0, Blinker},
    {"FAULT_LED", FrontPanelOutput, Keyboard, 18, 0, Blinker},
    // Ozone generator status.
    {"O3GEN_STATUS", Output, Main, 11, 0, None},
};

// All on the main board's A/D; flags 0x0400 sampled, 0x0800 listed,
// 0x2000 gain, 0x4000 conversion input in volts, 0x8000 in millivolts.
constexpr AnalogInputSpec kAnalogInputs[] = {
    {"SP_MEAS_DET", 0x3295, 0, 0x0000, 0},
    {"SP_REF_DET", 0xEEF7, 28, 0x0000, 0},
    {"PHOTO_DET", 0x987B, 0, 0x0C00, 0},
    {"O3_GEN_REF_DET", 0xB295, 1, 0x0C00, 0},
    {"DIL_PRESS", 0x35E7, 2, 0x0C00, 0},
    {"CAL_PRESS", 0xC093, 3, 0x0C00, 0},
    {"O3_PERM_PRESS", 0x869B, 5, 0x0C00, 0},
    {"REF_4096_MV", 0xA424, 9, 0x0800, 0},
    {"PHOTO_FLOW", 0xB65B, 10, 0x8C00, ids::table::kMvToLpm},
    {"PHOTO_SAMP_PRES", 0x57F0, 11, 0x0C00, 0},
    {"MFC_FLOW_1", 0xE4C4, 12, 0x0C00, 0},
    {"MFC_FLOW_2", 0xDD37, 13, 0x0C00, 0},
    {"REF_GND", 0x3CA6, 15, 0x0800, 0},
    {"BOX_TEMP", 0xD7D5, 16, 0x4C00, ids::table::kVoltsToDegC},
    {"PHOTO_SAMP_TEMP", 0x38D2, 17, 0x4C00, ids::table::kVoltsToDegC},
    {"PHOTO_LAMP_TEMP", 0xE6AC, 18, 0x4C00, ids::table::kVoltsToDegC},
    {"O3_GEN_TEMP", 0x5447, 19, 0x4C00, ids::table::kVoltsToDegC},
    {"PERM_TEMP_1", 0x7D92, 20, 0x4C00, ids::table::kVoltsToDegC},
    {"DAC_CHAN_1", 0xD741, 24, 0x2800, 0},
    {"DAC_CHAN_2", 0x407F, 25, 0x2800, 0},
    {"DAC_CHAN_3", 0xE8C1, 26, 0x2800, 0},
    {"DAC_CHAN_4", 0x99D1, 27, 0x2800, 0},
};

// Main-board D/A 2 and "DAC_CHAN_3" have no output of their own.
constexpr AnalogOutputSpec kAnalogOutputs[] = {
    {"MFC_DRIVE_1", AnalogOutputKind::MainBoard, 0xFD44, Main, 0, "DAC_CHAN_1", 0x1F, 0, 4095},
    {"MFC_DRIVE_2", AnalogOutputKind::MainBoard, 0x710F, Main, 1, "DAC_CHAN_2", 0x1F, 0, 4095},
    {"TEST_OUTPUT", AnalogOutputKind::MainBoard, 0x3AE4, Main, 3, "DAC_CHAN_4", 0x0F, 0, 4095},
    {"PHOTO_LAMP_DRIVE", AnalogOutputKind::LampDrive, 0, LampDrive0, 0, nullptr, 0, 0, 4095},
    {"O3_GEN_DRIVE", AnalogOutputKind::LampDrive, 0, LampDrive1, 0, nullptr, 0, 0, 4095},
};

} // namespace

// The arrays have static storage, so this view and those returned below stay valid for the whole
// run.
std::span<const BoardSpec> Boards() {
    return kBoards;
}

// There is no range check, so the argument must be one of the six enumerators.
const BoardSpec& Board(BoardId board) {
    return kBoards[static_cast<int>(board)];
}

std::span<const StartupCounts> MainBoardStartupCounts() {
    return kStartupCounts;
}

std::span<const DigitalSpec> DigitalSignals() {
    return kDigital;
}

// Flags add up: 0x4C00 is sampled, listed and input in volts, while 0x2800 is gain and listed but
// not sampled. Two rows may share an A/D channel, as SP_MEAS_DET and PHOTO_DET do with channel 0.
std::span<const AnalogInputSpec> AnalogInputs() {
    return kAnalogInputs;
}

// A feedback name has to match an analog input row, as MFC_DRIVE_1 does with DAC_CHAN_1. The lamp
// drives have none and carry id 0.
std::span<const AnalogOutputSpec> AnalogOutputs() {
    return kAnalogOutputs;
}

} // namespace map

} // namespace io

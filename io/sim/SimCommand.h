// The simulator command language as pure functions: the parse of a line of
// translated simulator codes into a command, and the texts of HELP, PRINT
// and AUDIT. Nothing here touches a device or an output.
#pragma once

#include "framework/DateTime.h"
#include "framework/EString.h"

#include <cstdint>

namespace io {

// Simulator codes of the translated tokens.
namespace simcode {
constexpr int kInteger = 1000;
constexpr int kComma = 1001;
constexpr int kEquals = 1002;
constexpr int kAin = 1003;
constexpr int kAout = 1004;
constexpr int kAudit = 1005;
constexpr int kDin = 1006;
constexpr int kDout = 1007;
constexpr int kHelp = 1008;
constexpr int kOff = 1009;
constexpr int kOn = 1010;
constexpr int kPrint = 1011;
constexpr int kSet = 1012;
constexpr int kTimestamp = 1013;
constexpr int kEndOfLine = 1014;
constexpr int kOther = 1015;
} // namespace simcode

enum class SimKind : uint8_t { None, AnalogIn, AnalogOut, DigitalIn, DigitalOut };

// One translated token: its simulator code and, for an integer, its value.
struct SimToken {
    int code = simcode::kOther;
    int32_t value = 0;
};

struct SimCommand {
    enum class Verb : uint8_t { Invalid, Help, Set, Audit, Print, Timestamp };
    Verb verb = Verb::Invalid;
    SimKind kind = SimKind::None; // Print without a kind: all four
    bool hasRange = false;
    int32_t first = 0;
    int32_t count = 1;
    int32_t value = 0; // SET AIN
    bool on = false;   // SET DIN, AUDIT, TIMESTAMP

    bool Valid() const { return verb != Verb::Invalid; }
};

// The longest command (AUDIT AOUT n , n = ON and the end of the line).
constexpr int kSimMaxTokens = 8;

// Parses the tokens after the device name. The command must end with the end
// of the line; anything else, or a missing end, gives an invalid command.
// Ranges are checked against a device later, not here.
SimCommand ParseSimCommand(const SimToken* tokens, int count);

// The kind label "AIN", "AOUT", "DIN" or "DOUT" ("" for None).
const char* SimKindLabel(SimKind kind);

// The help text with every %S replaced by the device name.
framework::EString SimHelpText(const framework::EString& device);

// One PRINT line with CR LF; state is the value (analog) or non-zero for ON.
framework::EString SimPrintLine(const framework::EString& device, SimKind kind, int channel,
                                int32_t value, bool audited);

// An audit line of an output write: composed where no lock is held, since
// the ON/OFF text and the month name come from the text table.
struct SimAuditEntry {
    framework::EString device;
    bool digital = true;
    int channel = 0;
    int32_t value = 0;
    bool stamped = false;
    framework::DateTime when;
};
framework::EString SimAuditLine(const SimAuditEntry& entry);

} // namespace io

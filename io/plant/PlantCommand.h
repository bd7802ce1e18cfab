// The SIMPLANT command language as a pure parser: a line of tokens (after
// the device name) into a command. Built only from existing keywords (HELP,
// MODE, SET, CLEAR, PRINT, RESET, AIN, ALL, ON, OFF), the operators "=" and
// ",", numbers and quoted parameter names.
#pragma once

#include "framework/EString.h"

#include <cstdint>
#include <string>

namespace io {
class SimTokenSource;
} // namespace io

namespace plant {

struct PlantCommand {
    enum class Verb : uint8_t { Invalid, Help, Mode, Set, Clear, Print, Reset };
    enum class Target : uint8_t { None, Name, Inputs, All };
    enum class ValueKind : uint8_t { None, Number, Switch, Text };

    Verb verb = Verb::Invalid;
    Target target = Target::None;
    std::string name; // parameter name or PRINT pattern
    bool hasRange = false;
    int32_t first = 0;
    int32_t count = 1;
    ValueKind valueKind = ValueKind::None;
    double number = 0.0;
    bool on = false; // MODE, or a switch value
    std::string text;

    bool Valid() const { return verb != Verb::Invalid; }
};

// One token as the parser reads it.
struct PlantToken {
    int code = 0;
    int32_t integer = 0;
    std::string text;
};

constexpr int kPlantMaxTokens = 8;

// Parses the tokens after the device name; the last must be the end of
// the line, else the command is invalid.
PlantCommand ParsePlantCommand(const PlantToken* tokens, int count);
// Reads up to kPlantMaxTokens tokens from the source (positioned at the
// device name) and parses them.
PlantCommand ReadPlantCommand(io::SimTokenSource& tokens);

// The help text with every %S replaced by the device name.
framework::EString PlantHelpText(const framework::EString& device);

// Whether `name` matches `pattern` with "*" and "?", case-insensitive.
bool PlantNameMatches(const std::string& pattern, const std::string& name);

} // namespace plant

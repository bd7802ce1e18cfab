// The start-up options and their command-line parser.
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace framework {

struct StartupOptions {
    int cpuType = 0;       // 0 generic PC, 1 AR-B1320
    int displayDevice = 0; // 0 PC display/keyboard, 3 and 5 I2C displays
    bool watchdogEnabled = true;
    bool watchdogStrobing = true;
    EString configFile = "config.bin";
    EString resourceFile; // the program's own file
    uint32_t dataSize = 0;
    uint32_t i2cDataRegister = 0x32C;
    uint32_t i2cControlRegister = 0x32F;
    uint32_t i2cInterruptVector = 13;
    uint32_t keyboardInterruptVector = 116; // 0 = polling
    uint32_t i2cOwnAddress = 0x57;
    uint32_t displayAddress = 0x4E;
    uint32_t relayBoardAddress = 0x44;
    uint32_t valveBoardAddress = 0x3A;
};

struct ParseResult {
    bool stop = false;  // usage requested or an error found
    bool error = false; // an option error (the text holds message and usage)
    EString text;       // usage and error texts, at most 4000 bytes
};

// Sets every default (the resource file is argv[0]), then scans the options.
// Returns true after an error or a usage request.
bool ParseOptions(int argc, const char* const* argv, StartupOptions& options, ParseResult& result);

// The two-page usage text for the program name.
EString UsageText(const char* programName);

} // namespace framework

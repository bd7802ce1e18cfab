// The setup variables the protocol reads at use: the instrument id, the
// logon password, the command prompt and the serial number.
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace remote {

// "MACHINE_ID" (0 without the variable).
int32_t MachineId();
// Whether `candidate` is the value of "RS232_PASS". Without the variable
// no password matches. The comparison takes the same time for every
// candidate and nothing of either value is written anywhere.
bool PasswordMatches(int32_t candidate);
// "COMMAND_PROMPT" ("Cmd> " without the variable).
framework::EString CommandPrompt();
// "SERIAL_NUMBER" (empty without the variable).
framework::EString SerialNumber();

} // namespace remote

// The message codes of the kernel exchanges, defined here only. Each
// exchange's record layout is described by its own header:
//   front-panel keys ("STDQ", the key receivers, "msgq")  frontpanel/keyboard/KeyMessages.h
//   key codes of the display/keyboard device ("IKBQ")     io/serial/EPC_DispKeybSerialDevice.h
//   temperature controllers' mailboxes                    control/TempControllerMessages.h
//   concentration display ("cupq")                        frontpanel/messages/ConcDisplayMessages.h
//   ozone generator ("o3gq")                              ozone/GeneratorMessages.h
//   action queue ("ACTN": one BasicAction pointer)        actions/ActionModule.h
#pragma once

#include <cstdint>

namespace framework {

namespace msgcode {

// Front-panel key exchanges: the kind in the top four bits. kPress | key
// index (0..7) is a key press; "msgq" takes kWake to wake its task.
namespace key {
enum : uint16_t { kWake = 0, kPress = 0x1000, kKindMask = 0xF000 };
enum : uint16_t { kDiagnosticStart = 0x4110, kDiagnosticAbort = 0x4120 }; // a remote test
} // namespace key

// "IKBQ": a code below kByteBase ends a read; kByteBase + b is the byte b.
namespace devicekey {
enum : uint16_t { kByteBase = 1000 };
} // namespace devicekey

// Temperature controller mailboxes (kQuit wakes the task for its end).
namespace temp {
enum : uint16_t { kQuit = 0, kStop = 200, kStart = 201, kSetPointChanged = 202, kCycleTick = 300 };
} // namespace temp

// "cupq": the concentration display's commands.
namespace conc {
enum : uint16_t { kRestart = 0, kStart = 1, kStop = 2 };
} // namespace conc

// "o3gq": the ozone generator's commands.
namespace generator {
enum : uint16_t { kLampOff = 16, kIdle = 32, kGenerate = 48, kFixedDrive = 64, kTick = 80 };
} // namespace generator

} // namespace msgcode

} // namespace framework

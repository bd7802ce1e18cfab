// The host process: termination signals, the board-reset request, the
// working directory, the program's own path and re-executing it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP into host events and ignores SIGPIPE. Call first
// in main.
void PrepareProcessSignals();

struct HostEvent {
    enum class Kind { Terminate, Reset };
    Kind kind = Kind::Terminate;
    int code = 0; // the reset's exit code
};

// Waits for SIGINT/SIGTERM/SIGHUP or a reset request, whichever comes first.
HostEvent WaitHostEvent();
// Asks the host loop to end the run with a board reset; callable from any
// thread, returns at once.
void RequestReset(int exitCode);
// Asks the host loop to end the run as if terminated (window closed).
void RequestTerminate();

bool ChangeDirectory(const std::string& path);
std::string ProgramPath(); // /proc/self/exe
bool DisplayAvailable();   // DISPLAY or WAYLAND_DISPLAY set

// Replaces the process with the program and the given arguments; returns
// only on failure.
void ReexecSelf(const std::vector<std::string>& args);

} // namespace platform

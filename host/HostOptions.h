// The host program's own long options; everything else goes to the
// instrument's start-up option parser.
#pragma once

#include <string>
#include <vector>

namespace host {

struct HostOptions {
    bool headless = false;
    bool headlessGiven = false;
    bool debug = false;
    bool help = false;
    bool noRestart = false;
    std::string workdir;
    std::string bindAddress = "127.0.0.1";
    int tcp1Port = 3000;
    int tcp2Port = 502;
    std::string com1 = "pty";
    std::string com2 = "pty";
    double timeScale = 1.0;
    // The closed-loop plant behind the simulated boards, and its settings file.
    bool plant = true;
    std::string plantFile = "plant.cfg";
    // Program name first, then the arguments that are not host options.
    std::vector<std::string> instrumentArgs;
};

struct HostParse {
    bool ok = true;
    std::string error; // one line, without newline
};

// Accepts "--name value" and "--name=value".
HostParse ParseHostOptions(const std::vector<std::string>& args, HostOptions& out);
std::string HostUsageText();

} // namespace host

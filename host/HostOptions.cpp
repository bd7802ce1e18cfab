/*
 * Splits the command line into the host's own long options and the arguments left for the
 * instrument's parser. ParseHostOptions starts from the defaults, walks the arguments once and has
 * small converters check ports, scales and COM names before a field changes. The first bad option
 * ends the walk with a one-line message, so the caller must look at ok before using the options.
 * HostUsageText gives the help for the same option names.
 */
#include "host/HostOptions.h"

#include <cerrno>
#include <cstdlib>

namespace host {

namespace {

bool ParsePort(const std::string& text, int& port) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // An empty string leaves end on its terminator, just as a complete number does, so it needs
    // its own test. "80x" stops at the x and is refused; 65535 passes and 65536 does not.
    if (errno != 0 || text.empty() || *end != '\0' || v < 0 || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

bool ParseScale(const std::string& text, double& scale) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The range test is written in the positive and then negated so that "nan", which strtod
    // accepts, fails it too.
    if (errno != 0 || text.empty() || *end != '\0' || !(v >= 0.1 && v <= 1000.0)) return false;
    scale = v;
    return true;
}

bool ParseCom(const std::string& text, std::string& com) {
    if (text.empty()) return false;
    com = text;
    return true;
}

} // namespace

HostParse ParseHostOptions(const std::vector<std::string>& args, HostOptions& out) {
    HostParse r;
    out = HostOptions();
    if (!args.empty()) out.instrumentArgs.push_back(args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Anything without two leading dashes passes on in its original order, so "-r file"
        // reaches the instrument as two arguments, while a long option unknown here is an error.
        if (name.rfind("--", 0) != 0) {
            out.instrumentArgs.push_back(name);
            continue;
        }
        // "--tcp1-port=8080" has its first '=' at 11, giving the name "--tcp1-port" and the value
        // "8080"; a later '=' stays in the value.
        const size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        auto take = [&](std::string& v) {
            if (hasValue) {
                v = value;
                return true;
            }
            // Without '=' the next argument is the value; moving i past it keeps the loop from
            // reading it again as an option.
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        auto fail = [&](const std::string& msg) {
            r.ok = false;
            r.error = msg;
            return r;
        };
        std::string v;
        if (name == "--headless") {
            out.headless = out.headlessGiven = true;
        } else if (name == "--debug") {
            out.debug = true;
        } else if (name == "--help") {
            out.help = true;
        } else if (name == "--no-restart") {
            out.noRestart = true;
        } else if (name == "--workdir") {
            // "--workdir=" makes take succeed with an empty string, hence the second test.
            if (!take(v) || v.empty()) return fail("--workdir needs a directory");
            out.workdir = v;
        } else if (name == "--bind") {
            if (!take(v) || v.empty()) return fail("--bind needs an address");
            out.bindAddress = v;
        } else if (name == "--tcp1-port" || name == "--tcp2-port") {
            int port = 0;
            if (!take(v) || !ParsePort(v, port))
                return fail(name + " needs a port number from 0 to 65535");
            (name == "--tcp1-port" ? out.tcp1Port : out.tcp2Port) = port;
        } else if (name == "--com1" || name == "--com2") {
            if (!take(v) || !ParseCom(v, name == "--com1" ? out.com1 : out.com2))
                return fail(name + " needs a device path, 'pty' or 'none'");
        } else if (name == "--time-scale") {
            if (!take(v) || !ParseScale(v, out.timeScale))
                return fail("--time-scale needs a number from 0.1 to 1000");
        } else if (name == "--plant") {
            if (!take(v) || (v != "on" && v != "off")) return fail("--plant needs 'on' or 'off'");
            out.plant = v == "on";
        } else if (name == "--plant-file") {
            if (!take(v) || v.empty()) return fail("--plant-file needs a file name");
            out.plantFile = v;
        } else {
            return fail("unknown option " + name + " (see --help)");
        }
    }
    return r;
}

std::string HostUsageText() {
    // The defaults named here are typed by hand and have to be kept equal to the initialisers in
    // HostOptions. The closing blank line separates this text from the instrument's usage, which
    // main prints after it.
    return "Host options:\n"
           "  --headless           run without the front-panel window\n"
           "  --workdir DIR        change to DIR first (config.bin and data.bin live there)\n"
           "  --bind ADDR          address the TCP ports listen on (default 127.0.0.1)\n"
           "  --tcp1-port N        TCP port of TCP1, 0 disables it (default 3000)\n"
           "  --tcp2-port N        TCP port of TCP2, 0 disables it (default 502)\n"
           "  --com1 PATH|pty|none what COM1 is (default pty)\n"
           "  --com2 PATH|pty|none what COM2 is (default pty)\n"
           "  --time-scale X       run the instrument clock X times faster (0.1 to 1000)\n"
           "  --plant on|off       the closed-loop plant behind the simulated boards (default on)\n"
           "  --plant-file FILE    the plant's settings file (default plant.cfg)\n"
           "  --debug              diagnostic output to standard error\n"
           "  --no-restart         exit on a board reset instead of restarting\n"
           "  --help               this text, then the instrument's options\n"
           "\n";
}

} // namespace host

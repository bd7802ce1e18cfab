// The program as a host computer meets it: booted headless on free TCP ports
// (and COM1 on a pseudo-terminal when asked), and command exchanges that end
// at a marker line, so that no exchange has to wait for silence.
#pragma once

#include "SimProcess.h"
#include "TestClient.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// The clock of a booted program unless a test gives its own --time-scale:
// the boot's pauses and the kernel's pause at the stop take a tenth of their
// real time. A test that depends on real time passes "--time-scale", "1".
inline const std::string kFastClock = "10";

// The answer to INSTCAPS: the end marker of every exchange.
inline const std::string kCapsLine = "\"acACkxpsuB\",0xc5";
// Put in place of the marker when an exchange did not end.
inline const std::string kNoEnd = "<no end of reply>";

class BootedSim {
public:
    BootedSim() = default;
    // On the storage an earlier run left in `dir`.
    explicit BootedSim(const std::string& dir) : sim_(dir) {}
    ~BootedSim() {
        if (sim_.Running()) sim_.Terminate(std::chrono::seconds(20));
    }
    BootedSim(const BootedSim&) = delete;
    BootedSim& operator=(const BootedSim&) = delete;

    // Starts the program on two free TCP ports, with COM1 on a
    // pseudo-terminal when `com1` is set (else none), COM2 none, plus
    // `extra`, and waits until it has said where each of those ports is.
    // Without a "--plant" in `extra` the plant is off: the open-loop inputs
    // of the simulated boards, which the readings of most tests rely on.
    // Without a "--time-scale" the clock is kFastClock.
    // A port that another test took between its choice and the program's
    // bind is chosen anew. Returns "" or what went wrong.
    std::string Boot(bool com1 = false, const std::vector<std::string>& extra = {}) {
        std::string why;
        for (int attempt = 0; attempt < 3; ++attempt) {
            why = BootOnce(com1, extra);
            if (why.empty() || !sim_.PortWasTaken()) break;
            sim_.Terminate(std::chrono::seconds(20));
            sim_.ClearOwnDir();
        }
        return why;
    }

    // SIGTERM; the exit status, or -1 when it did not end.
    int Stop() { return sim_.Terminate(std::chrono::seconds(20)); }

    SimProcess& Process() { return sim_; }
    const PortMap& Ports() const { return ports_; }

    bool Connect(TcpClient& client, int port) const { return client.Connect(ports_.address, port); }

private:
    std::string BootOnce(bool com1, const std::vector<std::string>& extra) {
        tcp1_ = FreeTcpPort();
        tcp2_ = FreeTcpPort();
        std::vector<std::string> args = {"--headless",
                                         "--com1",
                                         com1 ? "pty" : "none",
                                         "--com2",
                                         "none",
                                         "--tcp1-port",
                                         std::to_string(tcp1_),
                                         "--tcp2-port",
                                         std::to_string(tcp2_)};
        if (std::find(extra.begin(), extra.end(), "--plant") == extra.end())
            args.insert(args.end(), {"--plant", "off"});
        if (std::find(extra.begin(), extra.end(), "--time-scale") == extra.end())
            args.insert(args.end(), {"--time-scale", kFastClock});
        args.insert(args.end(), extra.begin(), extra.end());
        if (!sim_.Start(args)) return "cannot start " + SimProcess::ProgramPath();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::string out = sim_.Output();
            out.erase(out.rfind('\n') + 1); // whole lines only (npos + 1 == 0)
            ports_ = ParsePortLines(out);
            if (ports_.tcp1 == tcp1_ && ports_.tcp2 == tcp2_ && (!com1 || !ports_.com1.empty()))
                return "";
            if (!sim_.Running())
                return "the program ended: " + sim_.Output() + "\n" + sim_.Errors();
            if (sim_.PortWasTaken() || std::chrono::steady_clock::now() > deadline)
                return "no port lines: " + sim_.Output() + "\n" + sim_.Errors();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    SimProcess sim_;
    int tcp1_ = 0, tcp2_ = 0;
    PortMap ports_;
};

// COM1 echoes the warnings raised at boot, the system reset last, and
// announces the start-up standby once the actions run (in either order);
// reads past both. False when either did not come.
inline bool SkipBootWarnings(LineStream& com1, Ms limit = Ms(10000)) {
    const std::string standby = "  STANDBY";
    bool reset = false, announced = false;
    std::string line;
    while (!(reset && announced) && com1.ReadLine(line, limit)) {
        reset = reset || line.find("SYSTEM RESET") != std::string::npos;
        announced =
            announced || (line.size() >= standby.size() &&
                          line.compare(line.size() - standby.size(), standby.size(), standby) == 0);
    }
    return reset && announced;
}

// Sends `line` and INSTCAPS after it, and returns the lines that came before
// the INSTCAPS answer: everything the program answered to `line` (nothing
// for a command that gets no reply). Ends with kNoEnd when the marker did
// not come within `limit` of the previous line.
inline std::vector<std::string> Ask(LineStream& client, const std::string& line,
                                    Ms limit = Ms(15000)) {
    std::vector<std::string> lines;
    if (!client.Send(line + "\rINSTCAPS\r")) return {kNoEnd};
    std::string reply;
    for (;;) {
        if (!client.ReadLine(reply, limit)) {
            lines.push_back(kNoEnd);
            return lines;
        }
        if (reply == kCapsLine) return lines;
        lines.push_back(reply);
    }
}

} // namespace e2e

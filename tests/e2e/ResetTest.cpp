#include "HostSession.h"
#include "SimProcess.h"
#include "TestClient.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Counts the occurrences of `needle` in `text`.
size_t Count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}

// One command and its first reply line on a fresh connection.
std::string Ask(int port, const std::string& line) {
    e2e::TcpClient client;
    if (!client.Connect("127.0.0.1", port)) return "(no connection)";
    std::string reply;
    if (!client.SendLine(line) || !client.ReadLine(reply, 5000ms)) return "(no reply)";
    return reply;
}

// The warnings once the boot has raised its start-up messages (the ports
// open a little before that).
std::string StartupWarnings(int port) {
    std::string reply = Ask(port, "W LIST HEX");
    for (int i = 0; i < 100 && reply.find("0x00000000") != std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
        reply = Ask(port, "W LIST HEX");
    }
    return reply;
}

std::vector<std::string> Args(int port, bool restart) {
    std::vector<std::string> args = {"--headless",
                                     "--plant",
                                     "off",
                                     "--com1",
                                     "none",
                                     "--com2",
                                     "none",
                                     "--tcp2-port",
                                     "0",
                                     "--tcp1-port",
                                     std::to_string(port),
                                     "--time-scale",
                                     e2e::kFastClock};
    if (!restart) args.push_back("--no-restart");
    return args;
}

// Starts the program with TCP1 on a free port (chosen anew when another
// test took it meanwhile) and waits for its port line; the port, or 0.
int StartOnAFreePort(SimProcess& sim, bool restart) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int port = e2e::FreeTcpPort();
        if (!sim.Start(Args(port, restart))) return 0;
        if (sim.WaitForOutput("TCP1 listening on ", 20s)) return port;
        if (!sim.PortWasTaken()) return 0;
        sim.Terminate(20s);
        sim.ClearOwnDir();
    }
    return 0;
}

TEST(RemoteReset, ClearsTheConfigurationAndRestartsTheInstrument) {
    SimProcess sim;
    const int port = StartOnAFreePort(sim, true);
    ASSERT_NE(port, 0) << sim.Errors();
    EXPECT_NE(Ask(port, "V O3_SAMPLE=7").find("O3_SAMPLE=7 "), std::string::npos);
    // Stored at once; the answer to INSTCAPS comes once the save is done.
    EXPECT_EQ(Ask(port, "D SAVE 4800\rINSTCAPS"), e2e::kCapsLine);

    e2e::TcpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", port));
    ASSERT_TRUE(client.SendLine("D RESET CONFIG 42"));
    // The same process boots again: its port lines come a second time.
    for (int i = 0; i < 1000 && Count(sim.Output(), "TCP1 listening on ") < 2; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(Count(sim.Output(), "TCP1 listening on "), 2u) << sim.Errors();
    EXPECT_TRUE(sim.Running());
    // A configuration never saved as factory copy is formatted anew.
    EXPECT_NE(StartupWarnings(port).find("0x00000014"), std::string::npos);
    EXPECT_NE(Ask(port, "V O3_SAMPLE").find("O3_SAMPLE=1 "), std::string::npos);
    EXPECT_EQ(sim.Terminate(20s), 0) << sim.Errors();
}

TEST(RemoteReset, EndsTheRunWithItsExitCodeWhenRestartIsOff) {
    SimProcess sim;
    const int port = StartOnAFreePort(sim, false);
    ASSERT_NE(port, 0) << sim.Errors();
    e2e::TcpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", port));
    ASSERT_TRUE(client.SendLine("D RESET 5")); // out of range: ignored
    ASSERT_TRUE(client.SendLine("D RESET 42"));
    EXPECT_EQ(sim.Wait(30s), 42) << sim.Errors();
}

} // namespace

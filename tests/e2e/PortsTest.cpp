// The program's remote ports from outside: the start-up lines, TCP clients
// kept apart, overlong and vanishing input, COM1 on a pseudo-terminal and a
// port that cannot be had.
#include "HostSession.h"
#include "SimProcess.h"
#include "TestClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace std::chrono_literals;

// Boots the program; a skipped or failed boot ends the test.
#define BOOT(...)                                                                                  \
    do {                                                                                           \
        ASSERT_NO_FATAL_FAILURE(Boot(__VA_ARGS__));                                                \
        if (IsSkipped()) return;                                                                   \
    } while (0)

namespace {

class ProgramPorts : public ::testing::Test {
protected:
    void TearDown() override {
        if (sim.Running()) {
            EXPECT_EQ(sim.Terminate(20s), 0) << sim.Errors();
        }
    }

    // Starts the program with COM1 on a pseudo-terminal and two free TCP
    // ports (or `tcp2` when given), and waits until TCP1 is listed.
    // A port of its own choice that another test took meanwhile is chosen anew.
    void Boot(int tcp2 = 0) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            tcp1Port = e2e::FreeTcpPort();
            tcp2Port = tcp2 ? tcp2 : e2e::FreeTcpPort();
            ASSERT_TRUE(sim.Start({"--headless", "--plant", "off", "--com1", "pty", "--com2",
                                   "none", "--tcp1-port", std::to_string(tcp1Port), "--tcp2-port",
                                   std::to_string(tcp2Port), "--time-scale", e2e::kFastClock}));
            const bool listed = WaitForPortLines();
            if (!sim.PortWasTaken() || tcp2) {
                ASSERT_TRUE(listed) << sim.Output() << sim.Errors();
                return;
            }
            sim.Terminate(20s);
            sim.ClearOwnDir();
        }
    }

    // Waits until the program has said where each port is or why it is not
    // there: COM1 on standard output, each TCP port there or on standard
    // error. False when the program ended or did not say within a minute.
    bool WaitForPortLines() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            std::string out = sim.Output();
            out.erase(out.rfind('\n') + 1); // whole lines only (npos + 1 == 0)
            ports = e2e::ParsePortLines(out);
            const std::string errors = sim.Errors();
            auto told = [&errors](const char* label, int listed, int wanted) {
                return listed == wanted ||
                       errors.find(std::string(label) + ": cannot listen") != std::string::npos;
            };
            if (!ports.com1.empty() && told("TCP1", ports.tcp1, tcp1Port) &&
                told("TCP2", ports.tcp2, tcp2Port))
                return true;
            if (!sim.Running() || std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    // The program's answer lines to one line, until `quiet` passes without more.
    static std::vector<std::string> Ask(e2e::LineStream& client, const std::string& line,
                                        e2e::Ms quiet = 500ms) {
        std::vector<std::string> lines;
        if (!client.SendLine(line)) return lines;
        std::string reply;
        while (client.ReadLine(reply, lines.empty() ? 5000ms : quiet))
            lines.push_back(reply);
        return lines;
    }

    void Connect(e2e::TcpClient& client, int port) {
        ASSERT_TRUE(client.Connect(ports.address, port)) << port;
    }

    SimProcess sim;
    int tcp1Port = 0, tcp2Port = 0;
    e2e::PortMap ports;
};

TEST_F(ProgramPorts, StartupLinesSayWhereEachPortIs) {
    BOOT();
    EXPECT_EQ(ports.address, "127.0.0.1");
    EXPECT_EQ(ports.tcp1, tcp1Port);
    EXPECT_EQ(ports.tcp2, tcp2Port);
    ASSERT_EQ(ports.com1.rfind("/dev/pts/", 0), 0u) << sim.Output();
    EXPECT_TRUE(ports.com2.empty());
    const std::filesystem::path link = std::filesystem::path(sim.Dir()) / "COM1";
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), ports.com1);
    EXPECT_EQ(sim.Terminate(20s), 0) << sim.Errors();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// As top -H and debuggers list them: the threads carry the names of their
// tasks and of the ports they serve.
TEST_F(ProgramPorts, EachThreadCarriesTheNameOfItsTaskOrPort) {
    BOOT();
    namespace fs = std::filesystem;
    std::multiset<std::string> names;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(sim.Pid()) + "/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    for (const char* name :
         {"VTRProtocolTCP1", "VTRProtocolTCP2", "VTRProtocol1", "timers", "Main"})
        EXPECT_EQ(names.count(name), 1u) << name << " in " << testing::PrintToString(names);
    // The port tasks do their own I/O: no thread serves a socket or a line.
    for (const char* name : {"TCP1 io", "TCP2 io", "COM1-8250 rx"})
        EXPECT_EQ(names.count(name), 0u) << name << " in " << testing::PrintToString(names);
}

TEST_F(ProgramPorts, EveryPortAnswersInstCaps) {
    BOOT();
    e2e::TcpClient tcp1, tcp2;
    Connect(tcp1, ports.tcp1);
    Connect(tcp2, ports.tcp2);
    e2e::TerminalClient com1;
    ASSERT_TRUE(com1.Open(ports.com1));
    ASSERT_TRUE(e2e::SkipBootWarnings(com1));
    const std::vector<std::string> caps = {"\"acACkxpsuB\",0xc5"};
    EXPECT_EQ(Ask(tcp1, "INSTCAPS"), caps);
    EXPECT_EQ(Ask(tcp2, "INSTCAPS"), caps);
    EXPECT_EQ(Ask(com1, "INSTCAPS"), caps);
}

TEST_F(ProgramPorts, TwoClientsNeverMixTheirBytesOrReplies) {
    BOOT();
    e2e::TcpClient a, b;
    Connect(a, ports.tcp1);
    Connect(b, ports.tcp1);
    ASSERT_TRUE(a.Send("INST"));
    ASSERT_TRUE(b.Send("INST"));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(b.Send("CAPS\r"));
    std::string line;
    ASSERT_TRUE(b.ReadLine(line));
    EXPECT_EQ(line, "\"acACkxpsuB\",0xc5");
    EXPECT_TRUE(a.Quiet(500ms)); // not answered to a, and a's half is its own
    ASSERT_TRUE(a.Send("CAPS\r"));
    ASSERT_TRUE(a.ReadLine(line));
    EXPECT_EQ(line, "\"acACkxpsuB\",0xc5");
    EXPECT_TRUE(b.Quiet(500ms));
}

TEST_F(ProgramPorts, AHundredKilobyteLineNeitherCrashesNorSpoilsTheNext) {
    BOOT();
    e2e::TcpClient a;
    Connect(a, ports.tcp1);
    ASSERT_TRUE(a.Send(std::string(100 * 1024, 'A')));
    ASSERT_TRUE(a.Send("\r"));
    EXPECT_EQ(Ask(a, "INSTCAPS"), std::vector<std::string>{"\"acACkxpsuB\",0xc5"});
    EXPECT_TRUE(sim.Running());
}

TEST_F(ProgramPorts, AClientVanishingMidLineLeavesNothingBehind) {
    BOOT();
    {
        e2e::TcpClient gone;
        Connect(gone, ports.tcp1);
        ASSERT_TRUE(gone.Send("INST"));
        std::this_thread::sleep_for(100ms);
        gone.Abort();
    }
    {
        e2e::TcpClient quiet; // leaves with unread replies waiting
        Connect(quiet, ports.tcp1);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(quiet.SendLine("HELP"));
        quiet.Abort();
    }
    e2e::TcpClient next;
    Connect(next, ports.tcp1);
    // "CAPS" alone is no command: the vanished "INST" did not stay behind.
    ASSERT_TRUE(next.SendLine("CAPS"));
    EXPECT_TRUE(next.Quiet(700ms));
    EXPECT_EQ(Ask(next, "INSTCAPS"), std::vector<std::string>{"\"acACkxpsuB\",0xc5"});
    EXPECT_TRUE(sim.Running());
}

TEST_F(ProgramPorts, APortInUseIsReportedWithItsOptionAndTheRestRun) {
    e2e::PortHolder held;
    BOOT(held.Port());
    ASSERT_TRUE(sim.Running());
    EXPECT_NE(sim.Errors().find("--tcp2-port"), std::string::npos) << sim.Errors();
    EXPECT_EQ(ports.tcp2, 0);
    e2e::TcpClient a;
    Connect(a, ports.tcp1);
    EXPECT_EQ(Ask(a, "INSTCAPS"), std::vector<std::string>{"\"acACkxpsuB\",0xc5"});
}

TEST_F(ProgramPorts, Port502WithoutTheRightToBindIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may bind port 502";
    BOOT(502);
    ASSERT_TRUE(sim.Running());
    // Bound with the capability, or reported with the option.
    const std::string errors = sim.Errors();
    EXPECT_TRUE(ports.tcp2 == 502 || errors.find("--tcp2-port") != std::string::npos) << errors;
}

} // namespace

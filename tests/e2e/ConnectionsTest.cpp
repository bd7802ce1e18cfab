// Connections as hosts make them: a client that half-closes after its
// commands, a port full of idle clients, many clients logged on in turn,
// logon guessing, a port open to other hosts, and the ways the run ends
// (SIGHUP, SIGTERM under load) with every change kept.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include <sys/socket.h>

using namespace std::chrono_literals;
using e2e::Ask;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

#define BOOT(booted, ...) ASSERT_EQ((booted).Boot(__VA_ARGS__), "")

namespace {

constexpr size_t kPrefixLength = 20; // "V  ddd:hh:mm  0000  "

// The reply texts without their prefixes.
Lines Bodies(const Lines& lines) {
    Lines out;
    for (const std::string& line : lines)
        out.push_back(line.size() > kPrefixLength ? line.substr(kPrefixLength) : line);
    return out;
}

// Everything the program sends until it closes the connection (or 10 s go by
// without a byte; then "<still open>" ends the list).
Lines ReadUntilClosed(e2e::LineStream& client) {
    Lines lines;
    std::string line;
    while (client.ReadLine(line, 10s))
        lines.push_back(line);
    if (!client.WaitClosed(100ms)) lines.push_back("<still open>");
    return lines;
}

class Connections : public ::testing::Test {
protected:
    void TearDown() override {
        if (sim.Process().Running()) {
            EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
        }
    }
    void Connect(e2e::TcpClient& client, int port) {
        ASSERT_TRUE(sim.Connect(client, port)) << port;
    }
    // Switches on SECURITY MODE on TCP2 from TCP1.
    void SecureTcp2() {
        e2e::TcpClient admin;
        Connect(admin, sim.Ports().tcp1);
        ASSERT_EQ(Bodies(Ask(admin, "V TCP2_MODE2=900")).at(0).rfind("TCP2_MODE2=900 ", 0), 0u);
    }

    e2e::BootedSim sim;
};

TEST_F(Connections, AHalfClosedClientGetsEveryAnswerBeforeTheConnectionCloses) {
    BOOT(sim);
    const struct {
        const char* sent;
        Lines answers;
    } cases[] = {
        {"INSTCAPS\r", {e2e::kCapsLine}},
        {"V MACHINE_ID\rINSTCAPS\r", {"MACHINE_ID=0 (0 to 9999) ID", e2e::kCapsLine}},
        {"V MACHINE_ID\r\nV O3_SAMPLE !\r\n", {"MACHINE_ID=0 (0 to 9999) ID", ""}},
        {"INSTCAPS", {e2e::kCapsLine}}, // the end of input ends the line
    };
    for (const auto& c : cases) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            e2e::TcpClient client;
            Connect(client, sim.Ports().tcp1);
            ASSERT_TRUE(client.Send(c.sent));
            ::shutdown(client.Fd(), SHUT_WR);
            Lines got = ReadUntilClosed(client);
            if (got.size() >= 1 && got[0].size() > kPrefixLength && got[0][1] == ' ')
                got[0] = got[0].substr(kPrefixLength);
            Lines want = c.answers;
            if (want.size() == 2 && want[1].empty()) {
                ASSERT_EQ(got.size(), 2u) << c.sent;
                got[1] = "";
            }
            EXPECT_EQ(got, want) << c.sent << " attempt " << attempt;
        }
    }
}

TEST_F(Connections, AFullPortAdmitsANewClientInPlaceOfTheLongestIdle) {
    BOOT(sim);
    constexpr int kFull = 64;
    std::vector<std::unique_ptr<e2e::TcpClient>> idle;
    for (int i = 0; i < kFull; ++i) {
        idle.push_back(std::make_unique<e2e::TcpClient>());
        Connect(*idle.back(), sim.Ports().tcp2);
        ASSERT_EQ(Ask(*idle.back(), "INSTID").size(), 1u) << "client " << i;
    }
    // The first one is now the longest idle; the others spoke after it.
    for (int i = 1; i < kFull; ++i)
        ASSERT_EQ(Ask(*idle[i], "INSTID").size(), 1u) << "client " << i;
    // Each newcomer is answered and takes the place of the idlest client.
    std::vector<std::unique_ptr<e2e::TcpClient>> late;
    for (int round = 0; round < 3; ++round) {
        late.push_back(std::make_unique<e2e::TcpClient>());
        Connect(*late.back(), sim.Ports().tcp2);
        EXPECT_EQ(Ask(*late.back(), "INSTID").size(), 1u) << "round " << round;
        EXPECT_TRUE(idle[round]->WaitClosed(5s)) << "round " << round;
    }
    // The others are still served.
    for (int i = 3; i < kFull; ++i)
        ASSERT_EQ(Ask(*idle[i], "INSTID").size(), 1u) << "client " << i;
}

TEST_F(Connections, FortyClientsLoggedOnInTurnAllStayLoggedOn) {
    BOOT(sim);
    ASSERT_NO_FATAL_FAILURE(SecureTcp2());
    constexpr int kClients = 40;
    std::vector<std::unique_ptr<e2e::TcpClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<e2e::TcpClient>());
        Connect(*clients.back(), sim.Ports().tcp2);
        ASSERT_EQ(Bodies(Ask(*clients.back(), "LOGON 517268")), Lines{"LOG ON SUCCESSFUL"});
    }
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(Bodies(Ask(*clients[i], "V MACHINE_ID")), Lines{"MACHINE_ID=0 (0 to 9999) ID"})
            << "client " << i;
}

TEST_F(Connections, LogonGuessingIsSlowedForThatConnectionAloneAndLimitedPerPort) {
    BOOT(sim, false, {"--time-scale", "1"}); // the delays are measured in real time
    ASSERT_NO_FATAL_FAILURE(SecureTcp2());
    e2e::TcpClient guesser, other;
    Connect(guesser, sim.Ports().tcp2);
    Connect(other, sim.Ports().tcp1);
    // Five wrong passwords at once: the first three are answered at once,
    // the fourth after 1 s, the fifth after 2 s more.
    ASSERT_TRUE(guesser.Send("LOGON 1\rLOGON 2\rLOGON 3\rLOGON 4\rLOGON 5\r"));
    const auto start = Clock::now();
    std::vector<Clock::duration> at;
    std::string line;
    for (int i = 0; i < 3 && guesser.ReadLine(line, 10s); ++i)
        at.push_back(Clock::now() - start);
    // Meanwhile the port's other clients are served as ever.
    EXPECT_EQ(Ask(other, "INSTID").size(), 1u);
    const auto otherServed = Clock::now() - start;
    for (int i = 0; i < 2 && guesser.ReadLine(line, 10s); ++i) {
        at.push_back(Clock::now() - start);
        EXPECT_EQ(line.substr(kPrefixLength), "LOG ON FAILED");
    }
    ASSERT_EQ(at.size(), 5u);
    EXPECT_LT(otherServed, at[3]);
    EXPECT_GE(at[3] - at[2], 900ms);
    EXPECT_GE(at[4] - at[3], 1900ms);
    // The right password still works on a connection of its own.
    e2e::TcpClient user;
    Connect(user, sim.Ports().tcp2);
    EXPECT_EQ(Bodies(Ask(user, "LOGON 517268")), Lines{"LOG ON SUCCESSFUL"});
}

TEST_F(Connections, APortTakesAtMostThirtyFailedLogonsAMinute) {
    // Ten times the instrument's pace: the minute lasts six seconds.
    BOOT(sim, false, {"--time-scale", "10"});
    ASSERT_NO_FATAL_FAILURE(SecureTcp2());
    for (int i = 0; i < 10; ++i) {
        e2e::TcpClient guesser;
        Connect(guesser, sim.Ports().tcp2);
        const Lines failed(3, "LOG ON FAILED");
        ASSERT_EQ(Bodies(Ask(guesser, "LOGON 1\rLOGON 2\rLOGON 3")), failed) << i;
    }
    const auto limited = Clock::now();
    e2e::TcpClient user;
    Connect(user, sim.Ports().tcp2);
    EXPECT_EQ(Bodies(Ask(user, "LOGON 517268")), Lines{"LOG ON FAILED"});
    // Once the minute has passed, the right password is taken again.
    bool loggedOn = false;
    while (!loggedOn && Clock::now() - limited < 30s) {
        e2e::TcpClient next;
        Connect(next, sim.Ports().tcp2);
        loggedOn = Bodies(Ask(next, "LOGON 517268")) == Lines{"LOG ON SUCCESSFUL"};
        if (!loggedOn) std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(loggedOn);
    EXPECT_GE(Clock::now() - limited, 3s);
}

TEST_F(Connections, ListeningBeyondThisHostWarnsThatTcp1NeedsNoLogon) {
    BOOT(sim, false, {"--bind", "0.0.0.0"});
    EXPECT_NE(sim.Process().Errors().find("TCP1: warning: listening on 0.0.0.0"), std::string::npos)
        << sim.Process().Errors();
    ASSERT_EQ(sim.Stop(), 0);
    sim.Process().ClearOwnDir();
    BOOT(sim);
    EXPECT_EQ(sim.Process().Errors().find("warning"), std::string::npos) << sim.Process().Errors();
}

// A change answered just before the end of the run is on disk at the next
// start, whether the run ends by SIGHUP or by SIGTERM while 32 clients keep
// the port busy.
TEST_F(Connections, AChangeJustBeforeTheEndOutlivesTheRun) {
    for (const int signal : {SIGHUP, SIGTERM}) {
        e2e::BootedSim run;
        BOOT(run);
        std::atomic<bool> stop{false};
        std::atomic<int> served{0}; // load clients answered at least once
        std::vector<std::thread> load;
        const int clients = signal == SIGTERM ? 32 : 0;
        for (int i = 0; i < clients; ++i)
            load.emplace_back([&] {
                e2e::TcpClient c;
                if (!run.Connect(c, run.Ports().tcp1)) return;
                std::string line;
                bool first = true;
                while (!stop && c.SendLine("V MACHINE_ID") && c.ReadLine(line, 5s)) {
                    if (first) ++served;
                    first = false;
                }
            });
        // The load is on before the change, so that the change is still
        // waiting for its save when the signal comes right after its answer.
        const auto loaded = std::chrono::steady_clock::now() + 20s;
        while (served < clients && std::chrono::steady_clock::now() < loaded)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(served, clients);
        e2e::TcpClient host;
        ASSERT_TRUE(run.Connect(host, run.Ports().tcp1));
        EXPECT_EQ(Bodies(Ask(host, "V O3_SAMPLE=7")), Lines{"O3_SAMPLE=7 (1 to 30) Samples"});
        EXPECT_EQ(run.Process().Signal(signal, 20s), 0) << signal;
        stop = true;
        for (std::thread& t : load)
            t.join();
        EXPECT_EQ(run.Process().Errors().find("did not stop in time"), std::string::npos)
            << run.Process().Errors();

        e2e::BootedSim again(run.Process().Dir());
        BOOT(again);
        e2e::TcpClient next;
        ASSERT_TRUE(again.Connect(next, again.Ports().tcp1));
        EXPECT_EQ(Bodies(Ask(next, "V O3_SAMPLE")), Lines{"O3_SAMPLE=7 (1 to 30) Samples"})
            << signal;
        EXPECT_EQ(again.Stop(), 0);
    }
}

} // namespace

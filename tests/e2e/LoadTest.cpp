// Many host computers on TCP1 at once: each of 32 clients keeps a window of
// commands in flight and must get exactly one correct reply to each, and
// nothing that belongs to another client.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <regex>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kClients = 32;
constexpr int kCommands = 2000;
constexpr int kWindow = 16; // commands a client has in flight

struct ClientResult {
    bool connected = false;
    int replies = 0;    // correct replies
    int wrong = 0;      // lines that are not the reply
    int sendFailed = 0; // writes that failed
    bool ended = false; // the end marker came next
    std::string firstWrong;
};

void RunClient(const e2e::BootedSim& sim, ClientResult& result) {
    static const std::regex reply(R"(V  \d{3}:\d{2}:\d{2}  0000  MACHINE_ID=0 \(0 to 9999\) ID)");
    e2e::TcpClient client;
    if (!sim.Connect(client, sim.Ports().tcp1)) return;
    result.connected = true;
    int sent = 0;
    auto sendOne = [&] {
        if (client.SendLine("V MACHINE_ID"))
            ++sent;
        else
            ++result.sendFailed, sent = kCommands; // give up on this client
    };
    while (sent < kWindow)
        sendOne();
    std::string line;
    while (result.replies + result.wrong < sent) {
        if (!client.ReadLine(line, 30s)) break; // a lost reply: counted as missing
        if (std::regex_match(line, reply)) {
            ++result.replies;
        } else if (result.wrong++ == 0) {
            result.firstWrong = line;
        }
        if (sent < kCommands) sendOne();
    }
    if (!client.SendLine("INSTCAPS") || !client.ReadLine(line, 30s)) return;
    result.ended = line == e2e::kCapsLine;
    if (!result.ended && result.wrong++ == 0) result.firstWrong = line;
}

TEST(RemoteLoad, ThirtyTwoClientsGetEveryReplyAndNothingElse) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    std::vector<ClientResult> results(kClients);
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::thread> clients;
        for (ClientResult& r : results)
            clients.emplace_back([&sim, &r] { RunClient(sim, r); });
        for (std::thread& t : clients)
            t.join();
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::cout << kClients << " clients x " << kCommands << " commands: " << took.count() << " ms\n";
    RecordProperty("load_ms", static_cast<int>(took.count()));

    for (int i = 0; i < kClients; ++i) {
        const ClientResult& r = results[static_cast<size_t>(i)];
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_TRUE(r.connected);
        EXPECT_EQ(r.replies, kCommands);
        EXPECT_EQ(r.wrong, 0) << r.firstWrong;
        EXPECT_EQ(r.sendFailed, 0);
        EXPECT_TRUE(r.ended);
    }
    EXPECT_TRUE(sim.Process().Running());
    EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
}

} // namespace

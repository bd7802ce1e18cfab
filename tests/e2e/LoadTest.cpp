// Many host computers on TCP1 at once: each of 32 clients keeps a window of
// commands in flight and must get exactly one correct reply to each, and
// nothing that belongs to another client. And a host that pipelines as fast
// as the socket takes its commands gets every reply in order, while one
// that never reads is held back by TCP alone.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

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

constexpr size_t kPrefixLength = 20; // "V  ddd:hh:mm  0000  "
const std::string kMachineIdBody = "MACHINE_ID=0 (0 to 9999) ID";

// Two commands in turn, so that a lost or reordered reply shows.
bool IsReplyNumber(const std::string& line, long n) {
    if (n % 2 == 1) return line == e2e::kCapsLine;
    return line.size() > kPrefixLength &&
           line.compare(kPrefixLength, std::string::npos, kMachineIdBody) == 0;
}
std::string Commands(long first, long count) {
    std::string bytes;
    for (long n = first; n < first + count; ++n)
        bytes += n % 2 == 0 ? "V MACHINE_ID\r" : "INSTCAPS\r";
    return bytes;
}

// Reads `count` replies; the number that came right and in order.
long ReadReplies(e2e::LineStream& client, long count) {
    std::string line;
    long n = 0;
    while (n < count && client.ReadLine(line, 30s) && IsReplyNumber(line, n))
        ++n;
    return n;
}

// The commands in the first `bytes` of that stream, counting the one cut
// short, whose remaining bytes go to `rest`.
long CommandsTaken(size_t bytes, std::string& rest) {
    const std::string pair = Commands(0, 2);
    const size_t first = pair.find('\r') + 1;
    const size_t cut = bytes % pair.size();
    long count = static_cast<long>(bytes / pair.size()) * 2;
    if (cut == 0) return count;
    if (cut == first) return count + 1;
    rest = pair.substr(cut, (cut < first ? first : pair.size()) - cut);
    return count + (cut <= first ? 1 : 2);
}

// Sends commands without reading until the program stops taking them (no
// room to send for a second), at most `limit` bytes; the bytes it took.
size_t SendUntilHeldBack(e2e::TcpClient& client, size_t limit) {
    const std::string chunk = Commands(0, 512); // an even count: whole pairs
    size_t sent = 0;
    while (sent < limit) {
        const size_t at = sent % chunk.size();
        const ssize_t n =
            ::send(client.Fd(), chunk.data() + at, chunk.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return sent; // refused
        pollfd p{client.Fd(), POLLOUT, 0};
        if (::poll(&p, 1, 1000) == 0) return sent;
    }
    return sent;
}

TEST(RemoteLoad, APipeliningHostGetsEveryReplyInOrderAndANonReaderHoldsOnlyItsOwnBuffers) {
    constexpr long kPipelined = 200000;
    constexpr size_t kFloodLimit = 64u << 20;
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    e2e::TcpClient silent, pipeliner, other;
    ASSERT_TRUE(sim.Connect(silent, sim.Ports().tcp1));
    ASSERT_TRUE(sim.Connect(pipeliner, sim.Ports().tcp1));
    ASSERT_TRUE(sim.Connect(other, sim.Ports().tcp1));

    // A client that never reads: the program stops taking its commands once
    // its replies pile up, long before the flood's end.
    const size_t taken = SendUntilHeldBack(silent, kFloodLimit);
    EXPECT_LT(taken, kFloodLimit / 2);

    std::thread writer([&] {
        constexpr long kBatch = 1000;
        for (long n = 0; n < kPipelined; n += kBatch)
            if (!pipeliner.Send(Commands(n, kBatch))) return;
    });
    std::atomic<long> inOrder{-1};
    std::thread reader([&] { inOrder = ReadReplies(pipeliner, kPipelined); });
    // A third client is answered all the while.
    int asked = 0;
    while (inOrder.load() < 0) {
        const std::vector<std::string> reply = e2e::Ask(other, "V MACHINE_ID");
        const bool answered = reply.size() == 1 && reply[0].size() > kPrefixLength &&
                              reply[0].substr(kPrefixLength) == kMachineIdBody;
        EXPECT_TRUE(answered) << testing::PrintToString(reply);
        if (!answered) break;
        ++asked;
    }
    writer.join();
    reader.join();
    EXPECT_EQ(inOrder.load(), kPipelined);
    EXPECT_GT(asked, 0);

    // The silent client was held back, not dropped: once it reads, the rest
    // of its unfinished command goes through and every reply comes, in order.
    std::string rest;
    const long commands = CommandsTaken(taken, rest);
    std::thread finisher([&] { silent.Send(rest); });
    EXPECT_EQ(ReadReplies(silent, commands), commands);
    finisher.join();
    EXPECT_TRUE(sim.Process().Running());
    EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
}

} // namespace

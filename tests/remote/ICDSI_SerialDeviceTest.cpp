// The socket device on an in-memory server: the reading task serves the
// clients itself, they take turns line by line, replies reach their own
// client in order, a pipelining client is held back past its bound, a held
// client waits on the instrument clock while the others are served, and the
// end of a client's input closes it once it has had its answers.
#include "remote/ports/ICDSI_SerialDevice.h"
#include "platform/Clock.h"
#include "tests/support/FakeTcpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace remote::ports {
namespace {

using ClientId = platform::TcpServer::ClientId;

class SocketDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
        ASSERT_TRUE(device.Listen("127.0.0.1", 3000, nullptr));
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(device.Serve());
    }
    void TearDown() override {
        device.Close();
        platform::ResetClockForTests();
    }
    // One line and the client it came from ("" after `timeoutMs`).
    std::string Read(int timeoutMs = 1000) {
        char buffer[64];
        const int n = device.Read(buffer, sizeof buffer, timeoutMs);
        if (n <= 0) return "";
        std::string line(buffer, static_cast<size_t>(n));
        while (!line.empty() && (line.back() == '\0' || line.back() == '\r'))
            line.pop_back();
        return line;
    }
    void Reply(const std::string& text) {
        device.WriteTo(device.LastReadClient(), text.data(), static_cast<int>(text.size()));
    }

    test::FakeTcpServer* server = nullptr;
    ICDSI_SerialDevice device{"SocketSerialDevice", 0, [this](platform::TcpServer::Handler& h) {
                                  auto fake = std::make_unique<test::FakeTcpServer>(h);
                                  server = fake.get();
                                  return fake;
                              }};
};

TEST_F(SocketDeviceTest, ClientsTakeTurnsAndEachGetsItsOwnRepliesInOrder) {
    const ClientId a = server->Connect();
    const ClientId b = server->Connect();
    std::string sentA, expectA, expectOrder;
    for (int i = 1; i <= 20; ++i) {
        sentA += "A" + std::to_string(i) + "\r";
        expectA += "rA" + std::to_string(i) + ";";
        expectOrder += "A" + std::to_string(i) + " ";
        if (i == ICDSI_SerialDevice::kLinesPerTurn) expectOrder += "B1 ";
    }
    server->Receive(a, sentA);
    server->Receive(b, "B1\r");
    std::string order;
    for (int i = 0; i < 21; ++i) {
        const std::string line = Read();
        order += line + " ";
        Reply("r" + line + ";");
    }
    EXPECT_EQ(order, expectOrder);
    EXPECT_EQ(device.Write("ALL;", 4), 4);
    EXPECT_EQ(server->TakeSent(a), expectA + "ALL;");
    EXPECT_EQ(server->TakeSent(b), "rB1;ALL;");
}

TEST_F(SocketDeviceTest, APipeliningClientIsHeldBackPastItsBoundAndLosesNothing) {
    const ClientId a = server->Connect();
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "L" + std::to_string(i) + "\r";
    server->Receive(a, lines);
    EXPECT_EQ(Read(), "L0");
    server->Receive(a, "LAST\r");
    for (int i = 1; i < 100; ++i) {
        ASSERT_EQ(Read(), "L" + std::to_string(i));
        EXPECT_EQ(server->UnreadInput(a), 5u) << "taken while 99 lines waited";
    }
    EXPECT_EQ(Read(), "LAST");
}

TEST_F(SocketDeviceTest, AHeldClientWaitsForItsHoldWhileTheOthersAreServed) {
    const ClientId a = server->Connect();
    const ClientId b = server->Connect();
    server->Receive(a, "X\r");
    ASSERT_EQ(Read(), "X");
    const uint64_t start = platform::MonotonicMs();
    device.HoldClient(a, 5000);
    Reply("kept;");
    server->Receive(a, "Z\r");
    server->Receive(b, "Y\r");
    EXPECT_EQ(Read(), "Y");
    Reply("rY;");
    EXPECT_EQ(platform::MonotonicMs(), start);
    EXPECT_EQ(server->TakeSent(a), "");
    // The read waits for the hold's end on the instrument clock.
    EXPECT_EQ(Read(0), "Z");
    EXPECT_EQ(platform::MonotonicMs(), start + 5000);
    EXPECT_EQ(server->TakeSent(a), "kept;");
    EXPECT_EQ(server->TakeSent(b), "rY;");
}

TEST_F(SocketDeviceTest, TheEndOfAClientsInputClosesItOnceItsLinesAreAnswered) {
    const ClientId a = server->Connect();
    server->Receive(a, "Q1\rQ2");
    server->EndInput(a);
    EXPECT_EQ(Read(), "Q1");
    Reply("r1;");
    EXPECT_EQ(Read(), "Q2"); // an unterminated last line counts
    Reply("r2;");
    EXPECT_TRUE(server->IsConnected(a));
    EXPECT_EQ(Read(100), "");
    EXPECT_EQ(Read(100), "");
    EXPECT_FALSE(server->IsConnected(a));
    EXPECT_EQ(device.ClientCount(), 0);
}

TEST_F(SocketDeviceTest, CloseEndsAReadThatWaitsWithoutLimit) {
    int result = -1;
    std::thread reader([&] {
        char buffer[16];
        result = device.Read(buffer, sizeof buffer, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device.Close();
    reader.join();
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace remote::ports

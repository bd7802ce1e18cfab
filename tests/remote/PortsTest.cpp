// The remote ports with an echo loop in place of the protocol: sessions of
// TCP clients, bounded lines, the COM1 pseudo-terminal, the console channel,
// start-up lines and errors, and the stop that unblocks every port task.
#include "remote/ports/Ports.h"

#include "framework/EString.h"
#include "framework/Kernel.h"
#include "framework/ObjectFramework.h"
#include "io/serial/SerialChannel.h"
#include "remote/ClientTaggedDevice.h"
#include "remote/SessionChannel.h"
#include "remote/ports/ICDSI_SerialDevice.h"
#include "tests/e2e/TestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace remote::ports {
namespace {

using namespace std::chrono_literals;
using e2e::TcpClient;

// Answers each line with "echo:<line>" to the client it came from.
class EchoLoop : public CommandProcessor {
public:
    EchoLoop(const char* name, int priority, io::SerialChannel& channel)
        : CommandProcessor(name, priority, 1200), channel_(channel), session_(channel) {}
    ~EchoLoop() override { Stop(1000); }

    // Loops inside CommandLoop, over all ports.
    static std::atomic<int> running;

    void CommandLoop() override {
        // Counted on entry and uncounted on the way out, so the stop test can tell from outside
        // how many loops are still inside CommandLoop.
        running.fetch_add(1);
        char buffer[202];
        while (!ShouldStop()) {
            const int n = session_.Read(buffer, sizeof buffer, 0);
            // Zero or a negative count means there is no line. The loop idles and then tests
            // ShouldStop again, which is how it ends after a stop.
            if (n <= 0) {
                Idle(1000);
                continue;
            }
            std::string line(buffer, static_cast<size_t>(n));
            // The count can include a closing CR or NUL. Both are trimmed because the reply adds
            // its own CR LF and the tests compare the echoed text exactly.
            while (!line.empty() && (line.back() == '\0' || line.back() == '\r'))
                line.pop_back();
            const std::string reply = "echo:" + line + "\r\n";
            // LastReadClient belongs to the read just made, so it is taken before the write;
            // without it a reply could go to the wrong client. On a device that is not
            // client-tagged the cast gives null and the reply is written without choosing a
            // client.
            if (auto* tagged = dynamic_cast<ClientTaggedDevice*>(channel_.Device()))
                session_.SetClient(tagged->LastReadClient());
            session_.Write(reply.data(), static_cast<int>(reply.size()));
        }
        running.fetch_sub(1);
    }

private:
    io::SerialChannel& channel_;
    SessionChannel session_;
};

std::atomic<int> EchoLoop::running{0};

std::unique_ptr<CommandProcessor> MakeEcho(const char* name, int priority, io::SerialChannel& c) {
    return std::make_unique<EchoLoop>(name, priority, c);
}

class PortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        framework::kernel::InitKernel();
        dir = std::filesystem::temp_directory_path() /
              ("n480-ports-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        options.com1 = "none";
        options.com2 = "none";
        options.tcp1Port = e2e::FreeTcpPort();
        options.tcp2Port = 0;
        options.linkDir = dir.string();
        options.protocol = MakeEcho;
    }
    void TearDown() override {
        ShutdownPorts(ports_);
        framework::kernel::StopKernel(0);
        framework::kernel::ShutdownKernel();
        std::filesystem::remove_all(dir);
    }
    void Boot() {
        SetupPorts(ports_, options);
        StartPorts();
    }
    void Connect(TcpClient& client, PortId port = PortId::Tcp1) {
        ASSERT_TRUE(client.Connect("127.0.0.1", ListeningPort(port)));
    }
    // A round trip proves the port has taken the client's session.
    void Ping(TcpClient& client, const std::string& word) {
        ASSERT_TRUE(client.SendLine(word));
        std::string line;
        ASSERT_TRUE(client.ReadLine(line));
        ASSERT_EQ(line, "echo:" + word);
    }
    ICDSI_SerialDevice& Socket(PortId port = PortId::Tcp1) {
        return *static_cast<ICDSI_SerialDevice*>(Channel(port)->Device());
    }

    std::filesystem::path dir;
    PortOptions options;
    framework::ModuleOwner<PortsModule> ports_{PortsSlot()};
};

// The halves are interleaved and b ends its line first. With one line buffer for the port, HEL,
// WOR and LD would run together as HELWORLD.
TEST_F(PortsTest, EachClientHasItsOwnLineAndItsOwnReplies) {
    Boot();
    TcpClient a, b;
    Connect(a);
    Connect(b);
    Ping(a, "A0");
    Ping(b, "B0");
    ASSERT_TRUE(a.Send("HEL"));
    ASSERT_TRUE(b.Send("WOR"));
    std::this_thread::sleep_for(50ms); // both halves are in before either ends
    ASSERT_TRUE(b.Send("LD\r"));
    ASSERT_TRUE(a.Send("LO\r"));
    std::string line;
    ASSERT_TRUE(a.ReadLine(line));
    EXPECT_EQ(line, "echo:HELLO");
    ASSERT_TRUE(b.ReadLine(line));
    EXPECT_EQ(line, "echo:WORLD");
    EXPECT_TRUE(a.Quiet(200ms)); // nothing of b's
    // The 200 ms spent waiting on a have covered b as well, so b needs no wait of its own.
    EXPECT_TRUE(b.Quiet(0ms));
}

// A write reports what it wrote: nothing to a client that has gone or to a
// port without clients.
TEST_F(PortsTest, WritesCountOnlyTheBytesThatWereSent) {
    Boot();
    ICDSI_SerialDevice& socket = Socket();
    EXPECT_EQ(socket.Write("lost\r\n", 6), 0); // no client yet
    TcpClient a;
    Connect(a);
    Ping(a, "A");
    // Valid because the ping made the port read a line from a; before a read there is no client to
    // name.
    const uint32_t client = socket.LastReadClient();
    EXPECT_EQ(socket.WriteTo(client, "x\r\n", 3), 3);
    EXPECT_EQ(socket.Write("y\r\n", 3), 3);
    a.Abort();
    // The device notices the broken connection in its own time, so the test polls for up to about
    // a second (100 times 10 ms) before it expects writes to count 0.
    for (int i = 0; i < 100 && socket.IsClientConnected(client); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(socket.IsClientConnected(client));
    EXPECT_EQ(socket.WriteTo(client, "z\r\n", 3), 0);
    EXPECT_EQ(socket.Write("z\r\n", 3), 0);
}

// Replies to a client that has more lines waiting are sent together; an
// unsolicited line written meanwhile comes after them, never before.
TEST_F(PortsTest, RepliesKeptBackForAPipeliningClientGoBeforeAnUnsolicitedLine) {
    // The device is used without a port task, so the test decides when each line is read and
    // answered. Port 0 lets the system choose, and LocalPort tells which it chose.
    ICDSI_SerialDevice device;
    std::string why;
    ASSERT_TRUE(device.Listen("127.0.0.1", 0, &why)) << why;
    ASSERT_TRUE(device.Serve());
    TcpClient a;
    ASSERT_TRUE(a.Connect("127.0.0.1", device.LocalPort()));
    ASSERT_TRUE(a.Send("FIRST\rSECOND\r")); // one block: both lines wait at once
    char buffer[64];
    ASSERT_GT(device.Read(buffer, sizeof buffer, 5000), 0);
    EXPECT_STREQ(buffer, "FIRST\r");
    const uint32_t client = device.LastReadClient();
    // The full 9 bytes are reported although SECOND is still waiting and the reply may be kept
    // back: a kept reply counts as written.
    EXPECT_EQ(device.WriteTo(client, "reply 1\r\n", 9), 9);
    // This write has to send the kept reply first, or the client would read unsolicited before
    // reply 1.
    EXPECT_EQ(device.Write("unsolicited\r\n", 13), 13);
    ASSERT_GT(device.Read(buffer, sizeof buffer, 5000), 0);
    EXPECT_STREQ(buffer, "SECOND\r");
    EXPECT_EQ(device.WriteTo(client, "reply 2\r\n", 9), 9);
    EXPECT_EQ(a.ReadLines(3), (std::vector<std::string>{"reply 1", "unsolicited", "reply 2"}));
    device.Close();
}

// Writes to a client that reset its connection, before the port has seen
// it go, fail quietly: no signal ends the program.
TEST_F(PortsTest, WritesToAResetClientRaiseNoSignal) {
    struct DefaultSigpipe { // as a program that does not ignore it
        DefaultSigpipe() : was(std::signal(SIGPIPE, SIG_DFL)) {}
        ~DefaultSigpipe() { std::signal(SIGPIPE, was); }
        void (*was)(int);
    } sigpipe;
    ICDSI_SerialDevice device;
    std::string why;
    ASSERT_TRUE(device.Listen("127.0.0.1", 0, &why)) << why;
    ASSERT_TRUE(device.Serve());
    TcpClient a;
    ASSERT_TRUE(a.Connect("127.0.0.1", device.LocalPort()));
    ASSERT_TRUE(a.Send("HI\r"));
    char buffer[64];
    ASSERT_GT(device.Read(buffer, sizeof buffer, 5000), 0);
    const uint32_t client = device.LastReadClient();
    a.Abort(); // nothing reads the port until the writes are done
    for (int i = 0; i < 50; ++i) {
        device.WriteTo(client, "reply\r\n", 7);
        std::this_thread::sleep_for(2ms);
    }
    for (int i = 0; i < 100 && device.IsClientConnected(client); ++i)
        device.Read(buffer, sizeof buffer, 20);
    EXPECT_FALSE(device.IsClientConnected(client));
    device.Close();
}

// Output far beyond what the host's buffers take at once waits in the
// port's queue and reaches a client that reads it slowly whole and in order.
TEST_F(PortsTest, ABigWriteReachesASlowReaderWholeAndInOrder) {
    Boot();
    TcpClient a;
    Connect(a);
    const int receiveBuffer = 32 << 10; // the host's buffers take little of it
    ::setsockopt(a.Fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    Ping(a, "A");
    const uint32_t client = Socket().LastReadClient();
    constexpr int kLines = 800000; // 8.8 MB
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%09d\r\n", i);
        text += line;
    }
    ASSERT_EQ(Socket().WriteTo(client, text.data(), static_cast<int>(text.size())),
              static_cast<int>(text.size()));
    ASSERT_EQ(Socket().WriteTo(client, "END\r\n", 5), 5);
    std::string line;
    for (int i = 0; i < kLines; ++i) {
        if (i % 100000 == 0) std::this_thread::sleep_for(20ms); // the queue fills meanwhile
        ASSERT_TRUE(a.ReadLine(line));
        char expected[16];
        std::snprintf(expected, sizeof expected, "%09d", i);
        ASSERT_EQ(line, expected);
    }
    ASSERT_TRUE(a.ReadLine(line));
    EXPECT_EQ(line, "END");
}

TEST_F(PortsTest, WritesOfOtherTasksReachEveryClient) {
    Boot();
    TcpClient a, b;
    Connect(a);
    Connect(b);
    Ping(a, "A");
    Ping(b, "B");
    // Written straight to the channel, not through the loop's session, so no client is chosen and
    // both get the line. The pings before it make sure both sessions exist by then.
    std::thread other([] { Channel(PortId::Tcp1)->WriteString("C  unsolicited\r\n"); });
    other.join();
    std::string line;
    ASSERT_TRUE(a.ReadLine(line));
    EXPECT_EQ(line, "C  unsolicited");
    ASSERT_TRUE(b.ReadLine(line));
    EXPECT_EQ(line, "C  unsolicited");
}

TEST_F(PortsTest, AClientThatVanishesMidLineLeavesNothingBehind) {
    Boot();
    TcpClient a, b;
    Connect(a);
    Connect(b);
    Ping(a, "A");
    Ping(b, "B");
    ASSERT_TRUE(a.Send("V O3_SAMPLE=5 PART"));
    a.Abort();
    // Waits until the port has dropped a's session, so that c connects after the unfinished line
    // should be gone.
    for (int i = 0; i < 100 && Socket().ClientCount() != 1; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Socket().ClientCount(), 1);
    Ping(b, "STILL");
    TcpClient c;
    Connect(c);
    Ping(c, "FRESH"); // not "V O3_SAMPLE=5 PARTFRESH"
}

// Bytes that never make a command: each case is followed by a good line,
// which must come back whole, while another client is served meanwhile.
TEST_F(PortsTest, OverlongAndBinaryInputIsDroppedAndTheNextLineIsWhole) {
    Boot();
    // The length is given because the text contains NUL bytes, at which a plain C string would
    // end.
    const std::string modbus("\x00\x01\x00\x00\x00\x06\x01\x03\x00\x00\x00\x0A", 12);
    const struct {
        const char* name;
        std::string bytes;
        std::string echo; // what the line itself gives ("": nothing)
        int dropped;
    } cases[] = {
        {"100 KB without a terminator", std::string(100 * 1024, 'x') + "\r", "", 1},
        {"a line just over the bound", std::string(ICDSI_SerialDevice::kMaxLine + 1, 'y') + "\n",
         "", 1},
        // Kept whole by the device, cut by the loop's 200-character read.
        {"a line at the bound", std::string(ICDSI_SerialDevice::kMaxLine, 'z') + "\r",
         "echo:" + std::string(200, 'z'), 0},
        {"a Modbus request", modbus, "", 0},
        {"control and high bytes only",
         [] {
             // Takes each byte value outside printable ASCII except CR and LF, which would end the
             // line, and tab, which counts as a blank. That is 158 values, 3160 bytes in 20
             // rounds.
             std::string all;
             for (int round = 0; round < 20; ++round)
                 for (int i = 0; i < 256; ++i)
                     if ((i < 0x20 || i >= 0x7F) && i != '\r' && i != '\n' && i != '\t')
                         all.push_back(static_cast<char>(i));
             return all + "\r";
         }(),
         "", 0},
        {"a BEL inside a command", "V\aLIST\r", "echo:VLIST", 0},
    };
    TcpClient a, b;
    Connect(a);
    Connect(b);
    // The device counts over its whole life, so the expected number is a running total: 1 after
    // the first case, 2 after the second, and 2 from then on.
    int dropped = 0;
    std::string line;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(a.Send(c.bytes));
        Ping(b, "OTHER");
        if (!c.echo.empty()) {
            ASSERT_TRUE(a.ReadLine(line));
            EXPECT_EQ(line, c.echo);
        }
        // The echo of NEXT also shows that the bytes before it have been handled, so the counter
        // can be read without a wait.
        Ping(a, "NEXT");
        dropped += c.dropped;
        EXPECT_EQ(Socket().DroppedLines(), dropped);
    }
}

TEST_F(PortsTest, AFloodingClientDoesNotStallTheOthers) {
    Boot();
    TcpClient flood, b;
    Connect(flood);
    Connect(b);
    Ping(b, "B");
    // Sends up to 100 bursts of 1000 lines, 29 bytes each, about 2.9 MB, and reads no echo. It has
    // its own thread because Send may block once the connection is full.
    std::thread sender([&] {
        const std::string burst = [] {
            std::string s;
            for (int i = 0; i < 1000; ++i)
                s += "FLOODING THE PORT WITH LINES\r";
            return s;
        }();
        for (int i = 0; i < 100; ++i)
            if (!flood.Send(burst)) break;
    });
    std::this_thread::sleep_for(100ms);
    for (int i = 0; i < 20; ++i)
        Ping(b, "B" + std::to_string(i));
    // Abort comes before join: it makes a blocked Send fail, which breaks the loop and lets the
    // thread end.
    flood.Abort();
    sender.join();
    Ping(b, "AFTER");
}

TEST_F(PortsTest, StartupLinesAndAPortInUseReportedWithItsOption) {
    e2e::PortHolder held;
    // The holder already occupies this port, so opening TCP2 fails while TCP1 must still come up
    // and serve.
    options.tcp2Port = held.Port();
    Boot();
    const std::vector<std::string> lines = StartupLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "TCP1 listening on 127.0.0.1:" + std::to_string(options.tcp1Port));
    const std::vector<std::string> errors = PortErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("TCP2"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("--tcp2-port"), std::string::npos) << errors[0];
    EXPECT_EQ(Channel(PortId::Tcp2), nullptr);
    TcpClient a;
    Connect(a);
    Ping(a, "RUNS ON");
}

TEST_F(PortsTest, OpeningErrorsNameTheirOption) {
    options.com2 = (dir / "no-such-tty").string();
    options.bindAddress = "not-an-address";
    Boot();
    const std::vector<std::string> errors = PortErrors();
    // COM2 gives one error and TCP1 the other, in that order; TCP2 is off and adds none. With no
    // port open there is no main protocol either.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("--com2"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("--bind"), std::string::npos) << errors[1];
    EXPECT_TRUE(StartupLines().empty());
    EXPECT_EQ(MainProtocol(), nullptr);
}

TEST_F(PortsTest, Com1OnAPseudoTerminalIsLinkedAndCarriesTheConsole) {
    options.com1 = "pty";
    Boot();
    const std::vector<std::string> lines = StartupLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string prefix = "COM1 on ";
    ASSERT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
    const std::string pts = lines[1].substr(prefix.size());
    const std::filesystem::path link = dir / "COM1";
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), pts);
    EXPECT_EQ(MainProtocol(), Protocol(PortId::Com1));

    e2e::TerminalClient com1;
    ASSERT_TRUE(com1.Open(link.string()));
    ASSERT_TRUE(com1.SendLine("HI"));
    std::string line;
    ASSERT_TRUE(com1.ReadLine(line));
    EXPECT_EQ(line, "echo:HI");
    ConsoleChannel().WriteString("AUDIT\r\n");
    ASSERT_TRUE(com1.ReadLine(line));
    EXPECT_EQ(line, "AUDIT");

    ShutdownPorts(ports_);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_EQ(ConsoleChannel().WriteString("after\r\n"), 0); // the null device
}

// Every port task is blocked in a read when the ports stop; the stop ends
// them all and the clients see their connections close.
TEST_F(PortsTest, StopUnblocksEveryPortTaskAndClosesTheClients) {
    options.com1 = "pty";
    options.tcp2Port = e2e::FreeTcpPort();
    Boot();
    TcpClient a, b;
    Connect(a, PortId::Tcp1);
    Connect(b, PortId::Tcp2);
    Ping(a, "A");
    Ping(b, "B");
    // COM1's loop has no client to prove it runs: wait for it to start.
    for (int i = 0; i < 500 && EchoLoop::running.load() < 3; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(EchoLoop::running.load(), 3);
    StopPorts(); // returns only once every blocked read has returned
    EXPECT_EQ(EchoLoop::running.load(), 0);
    EXPECT_TRUE(a.WaitClosed(2s));
    EXPECT_TRUE(b.WaitClosed(2s));
    ShutdownPorts(ports_);
    EXPECT_EQ(Channel(PortId::Tcp1), nullptr);
}

} // namespace
} // namespace remote::ports

/*
 * Exercises the serial devices and the channel that writes through them. In the pseudo-terminal
 * tests bytes go in at the user's port, and the device's Read edits them into lines ended by CR;
 * writes travel the other way through a SerialChannel. A second fixture puts a fake port and a
 * manual clock under the same device, so waiting times can be checked exactly. The remaining tests
 * cover devices that discard, the key and window device, and writers on several threads.
 */
#include "io/serial/EPC_8250_SerialDevice.h"
#include "io/serial/EPC_DispKeybSerialDevice.h"
#include "io/serial/SerialChannel.h"
#include "io/serial/SerialDevice.h"

#include "framework/TextOutput.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "tests/support/FakeSerialPort.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A UART device on a pseudo-terminal, with the user's side opened as a port.
class PtyFixture : public ::testing::Test {
protected:
    // The device is opened first because its PortPath names the end that user_ then opens. A
    // failed ASSERT leaves just this helper, and the calling test goes on.
    void Open(uint16_t mode, bool lineMode = true) {
        device_ = std::make_unique<io::EPC_8250_SerialDevice>(nullptr, "COM1-8250", 1, 1, 19200,
                                                              mode, 2000, lineMode);
        ASSERT_TRUE(device_->OpenPseudoTerminal());
        ASSERT_TRUE(user_.Open(device_->PortPath()));
    }
    void Send(const std::string& text) {
        ASSERT_EQ(user_.Write(text.data(), static_cast<int>(text.size())),
                  static_cast<int>(text.size()));
    }
    // An empty string stands for a timeout, a closed device and an error alike, since a count of
    // zero or less gives no characters. With zero-terminated lines the count leaves out the zero,
    // so results compare equal to the plain text.
    std::string Read(int timeoutMs = 3000, int size = 64) {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int n = device_->Read(buffer.data(), size, timeoutMs);
        return std::string(buffer.data(), static_cast<size_t>(n > 0 ? n : 0));
    }
    // Bytes may arrive in pieces, so reading goes on until enough have come. A read that brings
    // nothing ends the loop, and the caller's comparison then fails on the short text.
    std::string UserReceives(size_t expected) {
        std::string got;
        char chunk[64];
        while (got.size() < expected) {
            const int n = user_.Read(chunk, sizeof chunk);
            if (n <= 0) break;
            got.append(chunk, static_cast<size_t>(n));
        }
        return got;
    }

    std::unique_ptr<io::EPC_8250_SerialDevice> device_;
    std::unique_ptr<platform::SerialPort> userPort_ = platform::MakeHostSerialPort();
    // This reference is bound to *userPort_, so it must stay declared after it: members are
    // initialised in order of declaration.
    platform::SerialPort& user_ = *userPort_;
};

// Bit 0x02 asks for the terminating zero, so 0xC1 further down is the same mode without it.
constexpr uint16_t kComMode = 0xC3; // terminal mode, zero-terminated lines

// In "AB\bC\x7FD" the backspace removes B and the DEL removes C, which leaves AD; a backspace on
// an empty line does nothing. ESC, Ctrl-C and Ctrl-T drop what was typed before them. CR, LF and
// CR LF each end one line, while a doubled LF or CR gives an extra empty line. The literal is
// split after \x7F because the D would otherwise be taken as another hex digit.
TEST_F(PtyFixture, LineModeEndsAndEditsLines) {
    const struct {
        const char* sent;
        std::vector<std::string> lines;
    } cases[] = {
        {"ABC\r", {"ABC\r"}},
        {"ABC\n", {"ABC\r"}},
        {"ONE\r\nTWO\r\n", {"ONE\r", "TWO\r"}},
        {"\r", {"\r"}},
        {"AB\bC\x7F"
         "D\r",
         {"AD\r"}},
        {"\b\bX\r", {"X\r"}},
        {"JUNK\x1bOK\r", {"OK\r"}},
        {"JUNK\x03OK\r", {"OK\r"}},
        {"JUNK\x14OK\r", {"OK\r"}},
        {"LF\n\nCR\r\r", {"LF\r", "\r", "CR\r", "\r"}},
    };
    // One device serves the whole table, so an LF left over from one case would show up as an
    // extra line in the next.
    Open(kComMode);
    for (const auto& c : cases) {
        Send(c.sent);
        for (const auto& line : c.lines)
            EXPECT_EQ(Read(), line) << c.sent;
    }
    EXPECT_EQ(Read(100), ""); // CR LF counted once: nothing left over
}

// The control character is not delivered with the line; it changes the mode as the reader meets
// it. That is why TerminalMode is checked after the line has been read, not straight after Send.
TEST_F(PtyFixture, CtrlCAndCtrlTSwitchModes) {
    Open(kComMode);
    ASSERT_TRUE(device_->TerminalMode());
    Send("\x03"
         "A\r");
    EXPECT_EQ(Read(), "A\r");
    EXPECT_FALSE(device_->TerminalMode());
    Send("\x14"
         "B\r");
    EXPECT_EQ(Read(), "B\r");
    EXPECT_TRUE(device_->TerminalMode());
}

TEST_F(PtyFixture, ZeroTerminatedLineReadFillsBuffer) {
    Open(kComMode);
    Send("HI\r");
    char buffer[8];
    // The fill makes the last check meaningful: the string ends after "HI\r" only if Read stored a
    // zero at index 3, which the count of 3 does not include.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    ASSERT_EQ(device_->Read(buffer, 8, 3000), 3);
    EXPECT_EQ(std::string(buffer), "HI\r");
}

// An overlong line is cut to the buffer (zero included) and the next line
// reads cleanly.
TEST_F(PtyFixture, OverlongLineNeverWritesPastTheBuffer) {
    // With room for 8, a zero-terminated read stores 7 characters and the zero and returns 7,
    // while mode 0xC1 stores 8 characters and returns 8. With room for 1 there is space for just
    // the zero, and the result is 0. The explicit string lengths keep the embedded zeros in the
    // expected text.
    const struct {
        uint16_t mode;
        int count;
        std::string stored;
    } cases[] = {
        {kComMode, 8, std::string("0123456\0", 8)},
        {0xC1, 8, "01234567"},
        {kComMode, 1, std::string("\0", 1)},
    };
    for (const auto& c : cases) {
        Open(c.mode);
        Send("0123456789ABCDEF\rNEXT\r");
        char guarded[32];
        std::fill(std::begin(guarded), std::end(guarded), '#');
        const int n = device_->Read(guarded, c.count, 3000);
        EXPECT_EQ(std::string(guarded, static_cast<size_t>(c.count)), c.stored) << c.mode;
        EXPECT_EQ(n, (c.mode & 0x0002) ? c.count - 1 : c.count);
        // The bytes past the count given to Read must still hold the fill character.
        for (int i = c.count; i < 32; ++i)
            ASSERT_EQ(guarded[i], '#') << i;
        const std::string next = Read();
        EXPECT_EQ(next.substr(0, 5), "NEXT\r") << c.mode;
        // The next pass opens a new pseudo-terminal, so both ends are let go first, the device
        // before the user's port.
        device_.reset();
        user_.Close();
    }
}

TEST_F(PtyFixture, LineModeTimesOutAndKeepsLaterLines) {
    Open(kComMode);
    EXPECT_EQ(Read(1200), "");
    Send("LATE\r");
    EXPECT_EQ(Read(), "LATE\r");
}

// Without line mode, backspace, CR and LF come through as ordinary bytes. A timeout of 0 comes
// back empty here, whereas the line-mode readers below wait on 0 until a line or a Close.
TEST_F(PtyFixture, BlockModeReadsRawBytesWithTimeout) {
    Open(0, false);
    EXPECT_FALSE(device_->LineMode());
    EXPECT_EQ(Read(100), "");
    EXPECT_EQ(Read(0), "");
    Send("a\bb\r\n");
    std::string got;
    // The five bytes may be split over several reads, so they are collected, with a limit of ten
    // tries.
    for (int i = 0; i < 10 && got.size() < 5; ++i)
        got += Read(2000);
    EXPECT_EQ(got, "a\bb\r\n");
}

TEST_F(PtyFixture, WritesReachTheOtherSide) {
    Open(kComMode);
    io::SerialChannel channel("COM1", 0x42B0, device_.get());
    EXPECT_EQ(channel.WriteString("PING\r\n"), 6);
    EXPECT_EQ(channel.WriteText(framework::EString("PONG\r\n")), 6);
    EXPECT_EQ(UserReceives(12), "PING\r\nPONG\r\n");
}

// Close has to end a Read that has no time limit, or join would hang. The sleep makes it likely
// that the reader is already waiting. If it is late, it finds a closed device and still gets 0, as
// the calls after the join show. The result is read after join, so the two threads do not race on
// it.
TEST_F(PtyFixture, CloseWakesABlockedReader) {
    Open(kComMode);
    int result = -1;
    std::thread reader([&] {
        char buffer[16];
        result = device_->Read(buffer, sizeof buffer, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device_->Close();
    reader.join();
    EXPECT_EQ(result, 0);
    char buffer[4];
    EXPECT_EQ(device_->Read(buffer, 4, 0), 0);
    EXPECT_EQ(device_->Write("X", 1), 0);
}

// A device that was not opened must also let go of its reader on Close, since there is no port
// whose closing could wake it.
TEST(UartDevice, CloseWakesAReaderOfAPortNeverOpened) {
    io::EPC_8250_SerialDevice device(nullptr, "COM2-8250", 2, 0x2F8, 19200, kComMode, 2000);
    int result = -1;
    std::thread reader([&] {
        char buffer[16];
        result = device.Read(buffer, sizeof buffer, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device.Close();
    reader.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(device.Write("X", 1), 0);
}

// The reading task receives itself: it waits on the port in instrument time.
class FakePortUart : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock is in place before the device exists, so its waits are measured on that
        // clock from the start.
        platform::ResetClockForTests();
        platform::UseManualClock();
        auto owned = std::make_unique<test::FakeSerialPort>();
        port = owned.get();
        device = std::make_unique<io::EPC_8250_SerialDevice>(
            nullptr, "COM1-8250", 1, 1, 19200, kComMode, 2000, true, std::move(owned));
        ASSERT_TRUE(device->OpenPseudoTerminal());
    }
    void TearDown() override {
        device.reset();
        platform::ResetClockForTests();
    }
    std::string Read(int timeoutMs) {
        char buffer[32] = {};
        const int n = device->Read(buffer, sizeof buffer, timeoutMs);
        return std::string(buffer, static_cast<size_t>(std::max(n, 0)));
    }
    // Points into the port that the device owns, so it is valid until device is reset.
    test::FakeSerialPort* port = nullptr;
    std::unique_ptr<io::EPC_8250_SerialDevice> device;
};

// A wait of 2500 ms is cut into 1000, 1000 and 500, and the manual clock ends exactly 2500 further
// on. The later reads find their bytes already received and leave the clock where it is.
TEST_F(FakePortUart, ATimedLineReadWaitsInSlicesOfTheInstrumentClock) {
    const uint64_t start = platform::MonotonicMs();
    EXPECT_EQ(Read(2500), "");
    EXPECT_EQ(platform::MonotonicMs(), start + 2500);
    EXPECT_EQ(port->Waits(), 3); // 1000, 1000 and 500 ms
    // Bytes in pieces are edited into one line by the reader.
    port->Receive("AB\bC");
    port->Receive("D\r\nNEXT\r");
    EXPECT_EQ(Read(0), "ACD\r"); // CR LF ends one line
    EXPECT_EQ(Read(0), "NEXT\r");
    EXPECT_EQ(platform::MonotonicMs(), start + 2500);
    EXPECT_EQ(port->Applied().baud, 19200);
}

// In these rows 0x010 cancels the effect of 0x020: 0x020 gives 7 but 0x030 gives 0, and 0x0EF
// gives 9 but 0x0FF gives 6, the same as 0x0CF. The low four bits do not matter between 0x0CF and
// 0x080.
TEST(UartDevice, HandshakeFlagsChooseFlowControl) {
    const struct {
        uint16_t handshake;
        int kind;
    } cases[] = {{0x000, 0}, {0x0CF, 6}, {0x0EF, 9}, {0x0FF, 6}, {0x14F, 2},
                 {0x1A0, 9}, {0x030, 0}, {0x020, 7}, {0x180, 2}, {0x080, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(io::EPC_8250_SerialDevice::FlowKindFor(c.handshake), c.kind) << c.handshake;
}

// The low bits of 0xC3 give way to 0x0CE, so bit 0x01 is gone and terminal mode is off afterwards.
// An unsupported rate is reported with false.
TEST_F(PtyFixture, LineFormatReplacesLowModeBits) {
    Open(kComMode);
    EXPECT_TRUE(device_->SetLineFormat(9600, 0x1A, 0x0CE));
    EXPECT_EQ(device_->ModeFlags(), 0x10CE);
    EXPECT_EQ(device_->DataBits(), 7);
    EXPECT_EQ(device_->Baud(), 9600);
    EXPECT_FALSE(device_->TerminalMode());
    EXPECT_FALSE(device_->SetLineFormat(12345, 0x03, 0x0CF)); // no such rate
}

struct CapturedText : framework::TextOutput {
    std::string text;
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        return length;
    }
};

// Discarded text is reported as 0 characters written, and a channel with no device behaves the
// same way. The devices are declared before the channel, so they outlive its pointer to them.
TEST(SerialChannelNull, NullAndConsoleDevicesDiscard) {
    io::SerialDevice null;
    io::ConsoleSerialDevice console("COM1-NULL", 0);
    io::SerialChannel channel("NullChannel", 0, &null);
    char buffer[4];
    EXPECT_EQ(channel.WriteString("text"), 0);
    EXPECT_EQ(channel.Read(buffer, 4, -1), 0);
    channel.SetDevice(&console);
    EXPECT_EQ(channel.Device(), &console);
    EXPECT_EQ(channel.WriteString("text"), 0);
    EXPECT_EQ(console.Control(5, 42), 42);
    channel.SetDevice(nullptr);
    EXPECT_EQ(channel.WriteString("text"), 0);
    EXPECT_EQ(channel.ClassId(), io::SerialChannel::kClassId);
}

// Key codes carry a character as 1000 plus its value: 1065 is 'A' (65) and 1013 is CR (13). Code 7
// is accepted by PostKey but gives no character, so three keys yield two bytes.
TEST(DispKeybDevice, KeyCodesAndWindowText) {
    io::EPC_DispKeybSerialDevice device(nullptr);
    io::SerialChannel console("CONSOLE", 38179, &device);
    EXPECT_TRUE(device.PostKey(1065));
    EXPECT_TRUE(device.PostKey(1013));
    EXPECT_TRUE(device.PostKey(7));
    char buffer[8] = {};
    EXPECT_EQ(console.Read(buffer, 8, -1), 2);
    EXPECT_EQ(std::string(buffer, 2), "A\r");
    EXPECT_EQ(console.Read(buffer, 8, -1), 0); // nothing queued

    // With no window attached the text is lost, yet the full length is returned, unlike the
    // discarding devices above that return 0.
    EXPECT_EQ(console.WriteString("dropped"), 7);
    CapturedText window;
    device.AttachWindow(&window);
    EXPECT_EQ(console.WriteString("\x1b[0;0Hhello"), 11);
    EXPECT_EQ(window.text, "\x1b[0;0Hhello");
}

// Writers on several threads never interleave within one call.
TEST(SerialChannelWrite, EachCallIsOneUnit) {
    struct Slow : io::SerialDevice {
        std::string text;
        // The yield after each byte invites another thread to cut in. text has no lock of its own,
        // so the channel must admit one writer at a time.
        int Write(const char* data, int count) override {
            for (int i = 0; i < count; ++i) {
                text.push_back(data[i]);
                std::this_thread::yield();
            }
            return count;
        }
    } device;
    io::SerialChannel channel("TEST", 1, &device);
    std::vector<std::thread> writers;
    for (char c : {'a', 'b', 'c', 'd'})
        writers.emplace_back([&channel, c] {
            const std::string line(16, c);
            for (int i = 0; i < 50; ++i)
                channel.Write(line.data(), 16);
        });
    for (auto& t : writers)
        t.join();
    ASSERT_EQ(device.text.size(), 4u * 50u * 16u);
    // A call writes 16 copies of one letter, so a block of 16 with two letters in it means that
    // two calls were mixed.
    for (size_t i = 0; i < device.text.size(); i += 16)
        EXPECT_EQ(device.text.substr(i, 16), std::string(16, device.text[i]));
}

} // namespace

// The I2C bus controller and its slaves: error reporting over the host's
// null driver, and transfers, checksums, versions and bit buffers over a
// scripted driver.
#include "io/i2c/I2CBus.h"
#include "io/i2c/I2C_DigIoDevice.h"
#include "io/i2c/I2C_SlaveDevice.h"
#include "io/i2c/PCF8574_Device.h"
#include "io/i2c/PCF8584_Device.h"

#include "framework/StartupOptions.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A controller that answers: records every write, replays scripted reads.
struct ScriptedDriver : io::I2CHostDriver {
    // The log lives outside the driver because the bus takes ownership of the driver. The test
    // keeps the log, sets up replies and failures in it, and reads back what arrived.
    struct Log {
        std::vector<std::pair<int, Bytes>> writes; // (address, data)
        std::vector<std::pair<int, int>> reads;    // (address, count asked)
        std::vector<std::pair<Port, uint8_t>> ports;
        std::deque<Bytes> replies; // each read delivers the next one
        bool failWrites = false;
        uint8_t statusRegister = io::PCF8584_Device::kStatusReady;
    };
    explicit ScriptedDriver(Log& log) : log_(log) {}

    bool Open(const char*, int&) override { return true; }
    // Returns the number of bytes delivered, so a reply shorter than the request plays a device
    // that stops early, and an empty queue gives 0. The copy goes by the reply's size, so a
    // scripted reply must fit the packet.
    int Read(io::I2CPacket& packet) override {
        log_.reads.push_back({packet.Address(), packet.Length()});
        if (log_.replies.empty()) return 0;
        const Bytes reply = log_.replies.front();
        log_.replies.pop_front();
        std::copy(reply.begin(), reply.end(), packet.Data());
        return static_cast<int>(reply.size());
    }
    bool Write(const io::I2CPacket& packet) override {
        // The bytes are copied out of the packet, and a write is logged even when failWrites makes
        // it fail.
        log_.writes.push_back(
            {packet.Address(), Bytes(packet.Data(), packet.Data() + packet.Length())});
        return !log_.failWrites;
    }
    void WritePort(Port port, uint8_t value) override { log_.ports.push_back({port, value}); }
    // The port is ignored: a status poll and a data read see the same value. The default is the
    // ready status, so a bus comes up unless the test changes it first.
    uint8_t ReadPort(Port) override { return log_.statusRegister; }

    // A reference, so the log must outlive the bus; the tests declare it before the bus for that
    // reason.
    Log& log_;
};

std::unique_ptr<io::PCF8584_Device> ScriptedBus(ScriptedDriver::Log& log) {
    // The constructor already programs the controller and checks its status, so the log holds port
    // writes on return and statusRegister has to be set before this call.
    return std::make_unique<io::PCF8584_Device>(nullptr, io::PCF8584_Device::Settings{},
                                                std::make_unique<ScriptedDriver>(log));
}

TEST(I2CStatusText, EveryCodeHasItsTextAndOthersAreGeneralFailures) {
    EXPECT_EQ(io::I2C_Interface::StatusText(0).Str(), "OK");
    EXPECT_EQ(io::I2C_Interface::StatusText(1).Str(), "Device not detected at initialization time");
    EXPECT_EQ(io::I2C_Interface::StatusText(6).Str(), "Receive timeout");
    EXPECT_EQ(io::I2C_Interface::StatusText(9).Str(), "Receive checksum error");
    // Code 10 is the last one with a meaning of its own; 11 and -1 fall back to the same text
    // instead of reading outside the known codes.
    EXPECT_EQ(io::I2C_Interface::StatusText(10).Str(), "General failure");
    EXPECT_EQ(io::I2C_Interface::StatusText(11).Str(), "General failure");
    EXPECT_EQ(io::I2C_Interface::StatusText(-1).Str(), "General failure");
}

// This host has no I2C hardware: the bus of the run reports "not detected"
// for every transfer, and so does every slave on it.
TEST(I2CNullDriver, EveryTransferReportsDeviceNotDetected) {
    framework::StartupOptions options;
    // The owner fills the bus slot, which is how io::i2c::Bus() finds the instance below;
    // resetting the owner empties the slot again.
    framework::ModuleOwner<io::PCF8584_Device> owner(io::i2c::BusSlot());
    io::PCF8584_Device& bus = io::i2c::CreateBus(owner, nullptr, options);
    EXPECT_EQ(io::i2c::Bus(), &bus);
    EXPECT_FALSE(bus.DriverOpen());
    EXPECT_EQ(bus.ControllerSettings().ownAddress, 0x57);
    EXPECT_EQ(bus.ControllerSettings().clock, 28);
    EXPECT_EQ(bus.Status(), io::i2cerr::kNotDetected);

    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(bus.Read(0x4F, buffer, 4), io::i2cerr::kNotDetected);
    EXPECT_EQ(bus.Write(0x4E, buffer, 4), io::i2cerr::kNotDetected);
    // A length of 0 and the address 255 are refused as bad arguments, even on a bus that is not
    // detected. That error goes to the caller but does not replace the bus status, which stays at
    // kNotDetected.
    EXPECT_EQ(bus.Read(0x4F, buffer, 0), io::i2cerr::kGeneralFailure);
    EXPECT_EQ(bus.Write(255, buffer, 1), io::i2cerr::kGeneralFailure);
    EXPECT_EQ(bus.Status(), io::i2cerr::kNotDetected);

    io::PCF8574_Device expander(&bus, 0x4E, 0);
    EXPECT_EQ(expander.ReadInputs(), io::i2cerr::kNotDetected);
    EXPECT_EQ(expander.StatusText().Str(), "Device not detected at initialization time");
    // The immediate write fails, but the bit is changed in the output buffer before the transfer
    // and is not rolled back.
    expander.SetOutputBit(2, true, io::I2C_DigIoDevice::WriteNow::Yes);
    EXPECT_EQ(expander.ErrorCode(), io::i2cerr::kNotDetected);
    EXPECT_TRUE(expander.OutputBit(2)); // the buffer keeps what was asked

    io::I2C_SlaveDevice display(&bus, 0x4E, 8);
    EXPECT_EQ(display.QueryVersion(), io::i2cerr::kNotDetected);
    EXPECT_EQ(display.StatusText().Str(), "Device not detected at initialization time");
    // The expander and the display were built on this bus, so no transfer through them may follow
    // the reset.
    owner.Reset();
    EXPECT_EQ(io::i2c::Bus(), nullptr);
}

TEST(PCF8584, InitialisationProgramsTheControllerAndNeedsItsReadyStatus) {
    ScriptedDriver::Log log;
    auto bus = ScriptedBus(log);
    EXPECT_EQ(bus->Status(), io::i2cerr::kOk);
    using P = io::I2CHostDriver::Port;
    // Comparing the whole vector fixes the order as well as the values: each data byte goes out
    // right after the control byte that precedes it here. 0x57 and 28 are the own address and
    // clock of the default Settings.
    const std::vector<std::pair<P, uint8_t>> expected = {{P::Control, 0},   {P::Control, 3},
                                                         {P::Control, 160}, {P::Data, 0x57},
                                                         {P::Control, 193}, {P::Data, 28}};
    EXPECT_EQ(log.ports, expected);

    ScriptedDriver::Log silent;
    // Must come before ScriptedBus, because the controller is probed during construction.
    silent.statusRegister = 0;
    auto absent = ScriptedBus(silent);
    uint8_t b = 0;
    EXPECT_EQ(absent->Status(), io::i2cerr::kNotDetected);
    EXPECT_EQ(absent->Read(0x41, &b, 1), io::i2cerr::kNotDetected);
    // A controller found absent at construction makes Read return without calling the driver at
    // all.
    EXPECT_TRUE(silent.reads.empty());
}

TEST(PCF8584, ShortReadsTimeOutAndFailedWritesAreTransmitTimeouts) {
    ScriptedDriver::Log log;
    auto bus = ScriptedBus(log);
    // The first reply delivers 2 of the 3 bytes asked for and counts as a timeout. The second is
    // complete, which also shows that an earlier error does not block the next transfer.
    log.replies = {{7, 8}, {7, 8, 9}};
    uint8_t buffer[3] = {};
    EXPECT_EQ(bus->Read(0x41, buffer, 3), io::i2cerr::kReceiveTimeout);
    EXPECT_EQ(bus->Status(), io::i2cerr::kReceiveTimeout);
    EXPECT_EQ(bus->Read(0x41, buffer, 3), io::i2cerr::kOk);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{7, 8, 9}));
    EXPECT_EQ(log.reads.back(), (std::pair<int, int>{0x41, 3}));

    log.failWrites = true;
    EXPECT_EQ(bus->Write(0x40, buffer, 2), io::i2cerr::kTransmitTimeout);
    log.failWrites = false;
    EXPECT_EQ(bus->Write(0x40, buffer, 2), io::i2cerr::kOk);
    // Two bytes were asked for, so the 9 in the third place of the buffer is not sent.
    EXPECT_EQ(log.writes.back(), (std::pair<int, Bytes>{0x40, {7, 8}}));
}

TEST(I2CSlave, ChecksumIsAppendedOnWriteAndCheckedOnRead) {
    ScriptedDriver::Log log;
    auto bus = ScriptedBus(log);
    io::I2C_SlaveDevice slave(bus.get(), 0x4E, 16, true);
    const uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(slave.Write(data, 3), io::i2cerr::kOk);
    // The checksum makes the sum of all bytes 0 modulo 256: 1 + 2 + 3 = 6, and 0x100 - 6 = 0xFA.
    // The address is not part of the sum.
    EXPECT_EQ(log.writes.back(), (std::pair<int, Bytes>{0x4E, {1, 2, 3, 0xFA}}));

    // 5 + 6 = 0x0B, so 0xF5 completes the sum to 0x100. With 0xF4 it ends at 0xFF and the read is
    // rejected.
    log.replies = {{5, 6, 0xF5}, {5, 6, 0xF4}};
    uint8_t in[2] = {};
    EXPECT_EQ(slave.Read(in, 2), io::i2cerr::kOk);
    // The slave asks for one byte more than its caller, for the checksum, and reads at its address
    // with the low bit set: 0x4E becomes 0x4F. The caller's two-byte buffer gets the data alone.
    EXPECT_EQ(log.reads.back(), (std::pair<int, int>{0x4F, 3}));
    EXPECT_EQ(Bytes(in, in + 2), (Bytes{5, 6}));
    EXPECT_EQ(slave.Read(in, 2), io::i2cerr::kChecksum);
    EXPECT_EQ(slave.StatusText().Str(), "Receive checksum error");
}

TEST(I2CSlave, VersionQueryTakesTheReplyOnlyWhenItEchoesTheCommand) {
    ScriptedDriver::Log log;
    auto bus = ScriptedBus(log);
    io::I2C_SlaveDevice slave(bus.get(), 0x4E, 8);
    // The reply is the echoed command, the major version and a byte whose two hex digits form the
    // text: 0x2A gives "2.A".
    log.replies = {{'V', 1, 0x2A}};
    EXPECT_EQ(slave.QueryVersion(), io::i2cerr::kOk);
    EXPECT_EQ(log.writes.back(), (std::pair<int, Bytes>{0x4E, {'V'}}));
    EXPECT_EQ(slave.MajorVersion(), 1);
    EXPECT_EQ(slave.VersionText(false).Str(), "2.A");

    log.replies = {{'X', 3, 0x11}};
    // Passing true queries the device again. The reply starts with 'X' instead of 'V', so it is
    // dropped and the earlier text stays; taking it would have given "1.1".
    EXPECT_EQ(slave.VersionText(true).Str(), "2.A");
    EXPECT_EQ(slave.ErrorCode(), io::i2cerr::kBadMessage);

    io::PCF8574_Device expander(bus.get(), 0x40, 1);
    const size_t writes = log.writes.size();
    EXPECT_EQ(expander.QueryVersion(), io::i2cerr::kOk);
    // The expander answers the version query from its own constants: no command goes out on the
    // bus.
    EXPECT_EQ(log.writes.size(), writes);
    EXPECT_EQ(expander.MajorVersion(), 0x217F);
    EXPECT_EQ(expander.VersionText(true).Str(), "0.2");
    EXPECT_EQ(expander.InputBytes(), 2);
    EXPECT_EQ(io::PCF8574_Device(bus.get(), 0x42, 0).MajorVersion(), 0x217E);
}

TEST(I2CDigIo, BitOperationsChangeOnlyTheirBitsAndWriteOnlyOnChange) {
    ScriptedDriver::Log log;
    auto bus = ScriptedBus(log);
    io::I2C_DigIoDevice io(bus.get(), 0x40, 1, 2, io::I2C_DigIoDevice::Initial::Ones);
    // The value's low bit goes to the first bit of the field. 5 is binary 101, so bits 3 and 5
    // stay 1 and bit 4 becomes 0: 0xFF turns into 0xEF.
    io.SetOutputBits(3, 3, 5, io::I2C_DigIoDevice::WriteNow::No);
    EXPECT_TRUE(io.Changed());
    EXPECT_TRUE(log.writes.empty());
    EXPECT_EQ(io.WriteOutputs(), io::i2cerr::kOk);
    EXPECT_EQ(log.writes.back(), (std::pair<int, Bytes>{0x40, {0xEF, 0xFF}}));
    EXPECT_FALSE(io.Changed());

    // No change, out of range, a bad count: nothing is written.
    io.SetOutputBit(0, true, io::I2C_DigIoDevice::WriteNow::Yes);
    // Two output bytes give bits 0 to 15. Bit 16 is outside, 10 + 7 ends past bit 15, and the
    // counts 17 and 0 are invalid; such a request is dropped whole, not cut to fit.
    io.SetOutputBit(16, false, io::I2C_DigIoDevice::WriteNow::Yes);
    io.SetOutputBits(10, 7, 0, io::I2C_DigIoDevice::WriteNow::Yes);
    io.SetOutputBits(0, 17, 0, io::I2C_DigIoDevice::WriteNow::Yes);
    io.SetOutputBits(0, 0, 0, io::I2C_DigIoDevice::WriteNow::Yes);
    EXPECT_EQ(log.writes.size(), 1u);

    // Bit 15 is the top bit of the second byte, so 0xFF becomes 0x7F. Both bytes are sent although
    // one changed.
    io.SetOutputBit(15, false, io::I2C_DigIoDevice::WriteNow::Yes);
    EXPECT_EQ(log.writes.back(), (std::pair<int, Bytes>{0x40, {0xEF, 0x7F}}));

    // One reply for the whole block: 0x04 has bit 2 set. Passing true reads the bus first, false
    // uses the inputs already held. Bit 8 lies beyond the single input byte and gives false
    // without a read.
    log.replies = {{0x04}};
    EXPECT_TRUE(io.GetInputBit(2, true));
    EXPECT_FALSE(io.GetInputBit(3, false));
    EXPECT_FALSE(io.GetInputBit(8, true));
    EXPECT_EQ(log.reads.size(), 1u);
    // A failed read keeps the inputs as they were.
    EXPECT_TRUE(io.GetInputBit(2, true));
    // The replies are used up, so the driver delivered 0 bytes and the read timed out.
    EXPECT_EQ(io.ErrorCode(), io::i2cerr::kReceiveTimeout);
}

} // namespace

// The simulated I/O driver: its primitives and ranges, the command
// language end to end, audit lines on the console, and the state record.
#include "ChannelTestSupport.h"

#include "framework/AMXSemaphore.h"
#include "framework/ObjectFramework.h"
#include "storage/EPC_DOSFileStorageDevice.h"
#include "storage/FileSystem.h"
#include "storage/VolumeFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <unistd.h>

using iotest::Capture;

namespace {

// Sends command lines to the simulated boards and keeps the two output paths apart: replies go to
// a new Capture per command, audit lines to the shared console.
class SimDriverTest : public ::testing::Test {
protected:
    void SetUp() override { map.module.SetConsole(&console); }
    // Detaches the console before the members are destroyed, so the module no longer refers to it.
    void TearDown() override { map.module.SetConsole(nullptr); }

    // Runs a line; returns the reply.
    std::string Run(const std::string& line) {
        Capture reply;
        map.module.ExecuteLine(line.c_str(), static_cast<int>(line.size()), reply);
        return reply.Text();
    }
    std::string ConsoleText() {
        // Audit lines pass through a queue and may not have arrived yet; without the flush a test
        // could compare too early.
        map.module.Audit().Flush();
        return console.Text();
    }

    iotest::TextTable texts;
    Capture console;
    // Declared last and therefore destroyed first, while the texts and the console still exist.
    iotest::MiniMap map;
};

// A successful SET or AUDIT gives no reply, so each effect is checked with PRINT. Commands may be
// typed in either case.
TEST_F(SimDriverTest, SetThenPrintAnswersWithTheValue) {
    EXPECT_EQ(Run("SIMRBD SET AIN 9 = 65536"), "");
    EXPECT_EQ(Run("SIMRBD PRINT AIN 9"), "SIMRBD PRINT AIN 9 = 65536\r\n");
    EXPECT_EQ(Run("simrbd set ain 9 = -12"), "");
    EXPECT_EQ(Run("SIMRBD PRINT AIN 9"), "SIMRBD PRINT AIN 9 = -12\r\n");
    // The two numbers are the first channel and the count, so this covers inputs 0 to 23.
    EXPECT_EQ(Run("SIMRBD SET DIN 0, 24 = OFF"), "");
    EXPECT_EQ(Run("SIMRBD PRINT DIN 22, 2"),
              "SIMRBD PRINT DIN 22 = OFF\r\nSIMRBD PRINT DIN 23 = OFF\r\n");
    EXPECT_EQ(Run("SIMRBD AUDIT AOUT 2 = ON"), "");
    EXPECT_EQ(Run("SIMRBD PRINT AOUT 1, 2"),
              "SIMRBD PRINT AOUT 1 = 0, AUDIT = OFF\r\nSIMRBD PRINT AOUT 2 = 0, AUDIT = ON\r\n");
    map.controlOut4->setState(true, 0, false); // ON at active level 0: bit 0
    map.controlOut4->setState(false, 0, false);
    // PRINT shows the bit on the board, not the logical state: the channel is OFF, which at active
    // level 0 is bit 1 and prints as ON.
    EXPECT_EQ(Run("SIMRBD PRINT DOUT 3"), "SIMRBD PRINT DOUT 3 = ON, AUDIT = OFF\r\n");
}

// PRINT without a kind lists analog inputs, analog outputs, digital inputs and digital outputs in
// that order, one line per channel: 30 + 4 + 24 + 40 = 98 lines.
TEST_F(SimDriverTest, PrintCountsEveryChannel) {
    EXPECT_EQ(Capture().GetLines().size(), 0u);
    Capture all;
    // The line is passed with its length; 12 is the length of "SIMRBD PRINT".
    ASSERT_TRUE(map.module.ExecuteLine("SIMRBD PRINT", 12, all));
    EXPECT_EQ(all.GetLines().size(), 30u + 4u + 24u + 40u);
    EXPECT_EQ(all.GetLines().front(), "SIMRBD PRINT AIN 0 = 0");
    EXPECT_EQ(all.GetLines().back(), "SIMRBD PRINT DOUT 39 = OFF, AUDIT = OFF");
    Capture dout;
    map.module.ExecuteLine("SIMRBD PRINT DOUT", 17, dout);
    EXPECT_EQ(dout.GetLines().size(), 40u);
    Capture viaPrint;
    // The direct call on the board has to give the same text as the command.
    map.rbd->Print(viaPrint, 0);
    EXPECT_EQ(viaPrint.Text(), all.Text());
    // A board without analog inputs prints nothing for them.
    EXPECT_EQ(Run("SIMKBD PRINT AIN"), "");
    EXPECT_EQ(Run("SIMKBD PRINT DIN 23"), "SIMKBD PRINT DIN 23 = ON\r\n");
}

// Malformed and out-of-range commands change nothing and answer nothing.
TEST_F(SimDriverTest, MalformedOrOutOfRangeCommandsAreIgnored) {
    // Several lines use numbers near the largest 32-bit value, because first plus count would not
    // fit there: a check that simply added them could wrap to a negative sum and accept the range.
    const char* lines[] = {
        "SIMRBD SET DIN 20, 5 = OFF",         // 20 + 5 exceeds 24
        "SIMRBD SET DIN 1, 2147483647 = OFF", // count near 2^31
        "SIMRBD SET DIN 2147483647, 1 = OFF", // first near 2^31
        "SIMRBD SET DIN 2147483647, 2147483647 = OFF",
        "SIMRBD SET DIN -1, 2 = OFF",
        "SIMRBD SET DIN 0, 0 = OFF",
        "SIMRBD SET DIN 0, -5 = OFF",
        "SIMRBD SET DIN 24 = OFF",
        "SIMRBD SET DIN 0, 99999999999 = OFF", // count beyond 32 bits
        "SIMRBD SET AIN 1 = 2.5",              // a real value
        "SIMRBD SET AIN 1 = ON",
        "SIMRBD SET AIN 30 = 1",
        "SIMRBD SET AIN 0, 31 = 1",
        "SIMRBD SET AIN 1 = 4294967296",
        "SIMRBD SET AIN 1 1", // no "="
        "SIMRBD SET AIN 1, = 1",
        "SIMRBD SET DIN 1 = 1",
        "SIMRBD SET DIN 1 = ON OFF", // more than the command
        "SIMRBD SET AOUT 1 = 5",
        "SIMRBD AUDIT DIN 1 = ON", // an input kind
        "SIMRBD AUDIT DOUT 40 = ON",
        "SIMRBD AUDIT DOUT 0, 2147483647 = ON",
        "SIMRBD PRINT AIN 2147483647",
        "SIMRBD PRINT AIN 1, 2147483647",
        "SIMRBD PRINT AIN 30",
        "SIMRBD PRINT AIN 1,",
        "SIMRBD PRINT KIND",
        "SIMRBD TIMESTAMP",
        "SIMRBD TIMESTAMP 1",
        "SIMRBD FROBNICATE",
        "SIMRBD",
        "SIMRBD HELP ME",
        "SIMRELAY PRINT", // not in the simulator device list
        "SIMRELAY HELP",
    };
    // The complete state is compared before and after, so a range that is only partly valid must
    // not be applied in part: "20, 5" would otherwise show inputs 20 to 23 as OFF.
    Capture before;
    map.rbd->Print(before, 0);
    for (const char* line : lines) {
        Capture reply;
        EXPECT_FALSE(map.module.ExecuteLine(line, static_cast<int>(strlen(line)), reply)) << line;
        EXPECT_EQ(reply.Text(), "") << line;
    }
    Capture after;
    map.rbd->Print(after, 0);
    EXPECT_EQ(after.Text(), before.Text());
    EXPECT_FALSE(map.rbd->TimeStamps());
    // The relay board exists in the module, but it was created with its last setting false, so
    // lines with its name are not taken as simulator commands.
    EXPECT_FALSE(map.module.IsSimulatorLine("SIMRELAY PRINT", 14));
    EXPECT_TRUE(map.module.IsSimulatorLine("simkbd PRINT", 12));
}

TEST(SimDriverRanges, PrimitivesStayInsideTheirArrays) {
    // Used directly, without module or command parser, with 2 analog inputs, 2 analog outputs, 20
    // digital inputs and 2 digital outputs.
    io::ESimulatedIODriver d("D", 1, 2, 2, 20, 2);
    EXPECT_FALSE(d.SetAnalogInputs(INT_MAX, INT_MAX, 5));
    EXPECT_FALSE(d.SetAnalogInputs(1, INT_MAX, 5));
    EXPECT_FALSE(d.SetAnalogInputs(INT_MIN, 3, 5));
    EXPECT_FALSE(d.SetDigitalInputs(2, INT_MAX - 1, 1));
    EXPECT_FALSE(d.SetAudit(io::SimKind::DigitalOut, INT_MAX, 1, 1, true));
    // Auditing applies to outputs only, so an input kind is refused even with a valid channel.
    EXPECT_FALSE(d.SetAudit(io::SimKind::DigitalIn, 0, 1, 1, true));
    EXPECT_TRUE(d.SetAnalogInputs(1, 1, 7));
    // Reads outside the arrays return 0 and writes there are dropped. Channel 2 is the first one
    // past the analog channels and the digital outputs; as a digital input it is valid and still
    // 0.
    for (int ch : {-1, 2, INT_MAX, INT_MIN}) {
        EXPECT_EQ(d.ReadAnalogInput(ch), 0) << ch;
        EXPECT_EQ(d.ReadDigitalInput(ch), 0) << ch;
        d.WriteAnalogOutput(ch, 9);
        d.WriteDigitalOutput(ch, 1);
        EXPECT_EQ(d.AnalogOutput(ch), 0);
        EXPECT_EQ(d.AuditWord(io::SimKind::DigitalOut, ch), 0u);
    }
    // The one valid value set above is still there after all the writes out of range.
    EXPECT_EQ(d.ReadAnalogInput(1), 7);
    // The word read: 1 to 16 inputs inside the device.
    ASSERT_TRUE(d.SetDigitalInputs(3, 2, 1));
    // Inputs 3 and 4 are on, so the four inputs from 2 to 5 read 0, 1, 1, 0.
    EXPECT_EQ(d.ReadDigitalInputs(2, 4), 0b0110);
    // Any request that cannot be met in full gives 0 instead of a partial word: 17 inputs are more
    // than a word holds, and 10 + 11 ends beyond the 20 inputs.
    EXPECT_EQ(d.ReadDigitalInputs(0, 17), 0);
    EXPECT_EQ(d.ReadDigitalInputs(0, 0), 0);
    EXPECT_EQ(d.ReadDigitalInputs(10, 11), 0);
    EXPECT_EQ(d.ReadDigitalInputs(INT_MAX, 16), 0);
    Capture out;
    EXPECT_FALSE(d.Print(io::SimKind::AnalogIn, INT_MAX, INT_MAX, out));
    EXPECT_EQ(out.Text(), "");
    // Counts beyond 16 bits are cut to the largest device.
    io::ESimulatedIODriver huge("H", 2, -4, 0, 70000, 0);
    // A negative count becomes 0, and 70000 is reduced to the largest allowed number of channels.
    EXPECT_EQ(huge.Count(io::SimKind::AnalogIn), 0);
    EXPECT_EQ(huge.Count(io::SimKind::DigitalIn), io::ESimulatedIODriver::kMaxChannels);
}

TEST_F(SimDriverTest, HelpNamesTheDevice) {
    const std::string help = Run("SIMKBD HELP");
    EXPECT_EQ(
        help.rfind("Simulator commands:\r\n  SIMKBD HELP - prints this help information\r\n", 0),
        0u);
    EXPECT_NE(
        help.find("  SIMKBD PRINT [ AIN | AOUT | DIN | DOUT [ channel [, num_channels]]]\r\n"),
        std::string::npos);
    EXPECT_NE(help.find("  SIMKBD TIMESTAMP ON | OFF\r\n"
                        "    - enables/disables time stamps on audit messages\r\n"),
              std::string::npos);
    // A percent sign left in the text would mean that a placeholder for the device name had not
    // been filled in.
    EXPECT_EQ(help.find("%"), std::string::npos);
    EXPECT_EQ(iotest::Capture().Text(), "");
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 12);
}

TEST_F(SimDriverTest, AuditLinesGoToTheConsoleWithOptionalTimeStamps) {
    // A fixed clock makes the time stamp predictable; the month name comes from the text table.
    map.rbd->setClock([] {
        framework::DateTime t;
        t.SetDateTime(2024, 3, 7, 9, 5, 2);
        return t;
    });
    Run("SIMRBD AUDIT DOUT 3 = ON");
    map.controlOut4->setState(true, 0, false);
    // An audit line belongs to a write, not to a change of state, so the forced repeat produces a
    // second identical line.
    map.controlOut4->setState(true, 0, true);  // the same state, written again
    map.controlOut4->setState(true, 0, false); // unchanged: not written, no line
    Run("SIMRBD AUDIT AOUT 0 = ON");
    // 2500 mV is the middle of the range of -250 to 5250 mV and gives 2048 counts.
    map.mfcDrive1->setValue(2500.0f, 0, io::Force::No, io::Calibrated::Yes);
    // Stamps apply from here on, so only the last expected line carries one.
    Run("SIMRBD TIMESTAMP ON");
    map.controlOut4->setState(false, 0, false);
    // The lines show the board value: ON at active level 0 is bit 0.
    const std::string audited = "SIMRBD AUDIT DOUT 3 = OFF\r\n"
                                "SIMRBD AUDIT DOUT 3 = OFF\r\n"
                                "SIMRBD AUDIT AOUT 0 = 2048\r\n"
                                "07-MAR-24 09:05:02 SIMRBD AUDIT DOUT 3 = ON\r\n";
    EXPECT_EQ(ConsoleText(), audited);
    // Audit off again; the reply port never sees audit lines.
    EXPECT_EQ(Run("SIMRBD AUDIT DOUT 3 = OFF"), "");
    // This write reaches the board but is no longer audited, so the console text stays the same.
    map.controlOut4->setState(true, 0, false);
    EXPECT_EQ(ConsoleText(), audited);
    // Without a console the lines are dropped.
    map.module.SetConsole(nullptr);
    Run("SIMRBD AUDIT DOUT 3 = ON");
    // The output was ON, so this is a real change that gets written; its audit line has nowhere to
    // go and is counted as dropped.
    map.controlOut4->setState(false, 0, false);
    EXPECT_GE(map.module.Audit().Dropped(), 1u);
}

// A console that takes no output never holds up a channel write, the driver
// or the command port: audit lines wait in the queue.
TEST(SimDriverAudit, StalledConsoleBlocksNoWriter) {
    iotest::TextTable texts;
    iotest::StalledConsole console;
    iotest::MiniMap map;
    map.module.SetConsole(&console);
    ASSERT_TRUE(map.rbd->SetAudit(io::SimKind::DigitalOut, 3, 1, 1, true));
    // The writes run on a second thread so that a blocked one shows up as a timeout here. They
    // switch ON, OFF and ON, which leaves bit 0 on the board.
    auto writes = std::async(std::launch::async, [&] {
        map.controlOut4->setState(true, 0, false);
        map.controlOut4->setState(false, 0, false);
        map.controlOut4->setState(true, 0, false);
        Capture reply;
        map.module.ExecuteLine("SIMRBD PRINT DOUT 3", 19, reply);
        return map.controlOut4->CurrentState() && map.rbd->DigitalOutput(3) == 0 &&
               reply.Text() == "SIMRBD PRINT DOUT 3 = OFF, AUDIT = ON\r\n";
    });
    ASSERT_EQ(writes.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(writes.get());
    // Confirms that a line really is stuck in the console, so the writes above finished in spite
    // of it and not because nothing was being written.
    EXPECT_TRUE(console.WaitForWriter(5000));
    // The console must open before the flush, which could not finish while the first line is held
    // up. The three lines then come out in the order of the writes.
    console.Open();
    EXPECT_TRUE(map.module.Audit().Flush(5000));
    EXPECT_EQ(console.Text(), "SIMRBD AUDIT DOUT 3 = OFF\r\nSIMRBD AUDIT DOUT 3 = ON\r\n"
                              "SIMRBD AUDIT DOUT 3 = OFF\r\n");
    map.module.SetConsole(nullptr);
}

TEST(SimDriverAudit, QueueDropsBeyondItsLimit) {
    iotest::StalledConsole console;
    // The limit of 2 counts waiting lines only; the one being written has already left the queue.
    io::SimAuditQueue queue(&console, 2);
    io::SimAuditEntry e;
    e.device = "D";
    EXPECT_TRUE(queue.Post(e));
    // Without this wait the first entry might still be in the queue, and the third Post could then
    // be refused instead of the fourth.
    ASSERT_TRUE(console.WaitForWriter(5000)); // the first line is being written
    EXPECT_TRUE(queue.Post(e));
    EXPECT_TRUE(queue.Post(e));
    EXPECT_FALSE(queue.Post(e));
    EXPECT_EQ(queue.Dropped(), 1u);
    console.Open();
    EXPECT_TRUE(queue.Flush(5000));
}

// ---- the state record on a real "CONFIG" volume ----

class SimRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        // mkdtemp replaces the X characters in place, so the name must be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/n480-simrec-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        Mount();
    }
    void TearDown() override {
        // The volume is released before the directory with its host file is deleted.
        Unmount();
        std::filesystem::remove_all(dir);
    }
    void Mount() {
        config = std::make_unique<storage::EPC_DOSFileStorageDevice>(
            "CONFIG", 4886, 40, (dir + "/config.bin").c_str(), 0x8000, board, 0,
            storage::volume::kTwoCopies, 0, 128);
        ASSERT_EQ(config->Mount(), 0);
        fs.AddDevice(config.get());
    }
    void Unmount() {
        // Nothing is mounted if the setup stopped early, and TearDown still runs in that case.
        if (!config) return;
        // Taken out of the file system before it is destroyed, so that no pointer to a deleted
        // device stays behind.
        fs.RemoveDevice(config.get());
        config.reset();
    }
    // Each call creates a new module whose board uses the same record on the volume. The number of
    // digital inputs can be varied to make a record that does not fit the usual board.
    std::unique_ptr<io::sim::SimulatedIOModule> MakeModule(int digitalIn = 24) {
        auto m = std::make_unique<io::sim::SimulatedIOModule>();
        m->CreateDevice({"SIMRBD", 0x77A2, 30, 4, digitalIn, 40, "CONFIG/N480 SIMRB-2", true}, &fs);
        return m;
    }
    static std::string Print(io::sim::SimulatedIOModule& m) {
        Capture out;
        m.Find("SIMRBD")->Print(out, 0);
        return out.Text();
    }

    std::string dir;
    // Declared before the volume that is given it, so it is destroyed after it.
    framework::AMXSemaphore board{"pcsm", framework::AMXSemaphore::kResource};
    std::unique_ptr<storage::EPC_DOSFileStorageDevice> config;
    storage::FileSystem fs;
};

// The values cover what the record has to keep: inputs, an analog output, an audit setting and the
// time stamp switch.
TEST_F(SimRecordTest, StateSurvivesAReloadOfItsRecord) {
    std::string saved;
    {
        // The module lives in this block only, so the board created later cannot take its state
        // from the first one.
        auto m = MakeModule();
        Capture reply;
        for (const char* line :
             {"SIMRBD SET AIN 9 = 65536", "SIMRBD SET DIN 0, 24 = ON", "SIMRBD SET DIN 4 = OFF",
              "SIMRBD AUDIT DOUT 39 = ON", "SIMRBD TIMESTAMP ON"})
            ASSERT_TRUE(m->ExecuteLine(line, static_cast<int>(strlen(line)), reply)) << line;
        m->Find("SIMRBD")->WriteAnalogOutput(3, 4095);
        ASSERT_TRUE(m->Find("SIMRBD")->Save()); // the output write itself does not save
        saved = Print(*m);
    }
    Unmount(); // the host file is all that is left
    Mount();
    auto m = MakeModule();
    m->Find("SIMRBD")->SetAnalogInputs(0, 30, 1); // start-up values, replaced by the record
    m->LoadCommandDeviceRecords();
    EXPECT_EQ(Print(*m), saved);
    // Checked separately because the printed lines do not show the time stamp setting.
    EXPECT_TRUE(m->Find("SIMRBD")->TimeStamps());
    Capture reply;
    m->ExecuteLine("SIMRBD PRINT DIN 3, 2", 21, reply);
    EXPECT_EQ(reply.Text(), "SIMRBD PRINT DIN 3 = ON\r\nSIMRBD PRINT DIN 4 = OFF\r\n");
}

TEST_F(SimRecordTest, RecordOfAnotherShapeOrMissingKeepsTheDefaults) {
    {
        auto m = MakeModule(23); // one digital input fewer
        Capture reply;
        // This command has to leave a record for a board with 23 digital inputs, which the normal
        // board with 24 then finds under the same name.
        ASSERT_TRUE(m->ExecuteLine("SIMRBD SET AIN 0 = 5", 20, reply));
    }
    auto m = MakeModule();
    // A value different from the 5 in the record, so a record loaded by mistake would be noticed.
    m->Find("SIMRBD")->SetAnalogInputs(0, 1, 47990);
    EXPECT_FALSE(m->Find("SIMRBD")->Load());
    EXPECT_EQ(m->Find("SIMRBD")->ReadAnalogInput(0), 47990);
    // A device without a record neither saves nor loads.
    io::ESimulatedIODriver bare("SIMX", 3, 1, 0, 0, 0);
    EXPECT_FALSE(bare.Save());
    EXPECT_FALSE(bare.Load());
}

} // namespace

// Sequences: the script upload and print, the record, running with cycles
// and nesting, the timer and the contact-closure monitor.
#include "ActionsFixture.h"

#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "actions/SequenceList.h"
#include "framework/DateTime.h"
#include "framework/FormatFlags.h"
#include "framework/MemoryArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace actionstest {
namespace {

using namespace actions;
using Lines = std::vector<std::string>;

// MORNING has one step of each kind the tests need, twelve in all, and names EVENING before that
// sequence is defined. EVENING covers the other side: repeat count 0, disabled patterns and timer,
// and an empty step list. Adding a step means changing the counts of 12 expected below.
const Lines kScript = {
    "SEQLISTBEGIN",
    "  seqbegin",
    "    name \"MORNING\"",
    "    repeatcount 3",
    "    ccinput \"100000000000\"",
    "    ccoutput \"010000000001\"",
    "    timer enabled",
    "    timerstart 01/15/2026 06:30",
    "    timerdelta 001:00:00",
    "    stepbegin",
    "      generate 400 ppb no 5.000",
    "      duration 0.5",
    "      gpt 450 ppb 300 ppb",
    "      gptz 450 ppb 300 ppb 4.000",
    "      gptps 450 ppb 300 ppb",
    "      manual no 0.050 4.950 off",
    "      manual zero 0.000 5.000 const 2500.0",
    "      purge",
    "      seloutput \"b\"",
    "      setccoutput \"001\"",
    "      execseq \"EVENING\"",
    "      standby",
    "    stepend",
    "  seqend",
    "  seqbegin",
    "    name \"EVENING\"",
    "    repeatcount 0",
    "    ccinput disabled",
    "    ccoutput disabled",
    "    timer disabled",
    "    stepbegin",
    "    stepend",
    "  seqend",
    "seqlistend",
};

// Cuts the console text at each CRLF so that a printed script can be uploaded again. Empty lines
// are kept, but text after the last CRLF is dropped: "a\r\nb\r\nc" gives "a" and "b".
Lines Split(const std::string& text) {
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class SequenceTest : public ActionsTest {
protected:
    // Take hands over what was printed and leaves nothing behind, so two calls can be compared
    // with each other.
    std::string Printed(uint32_t flags = framework::fmtflags::kRemoteForm) {
        Seqs().PrintList(out, flags);
        return out.Take();
    }
    // The list as its record bytes. Comparing two images covers the stored fields at once, without
    // a check for each.
    std::vector<uint8_t> Image() {
        framework::MemoryArchive a;
        Seqs().StoreTo(a);
        return a.Bytes();
    }
};

// The second print is compared with the first and not with kScript, because the printer may choose
// its own spelling. What has to hold is that printing and parsing agree with each other.
TEST_F(SequenceTest, AScriptPrintsUploadsAndPrintsAgainTheSame) {
    ASSERT_EQ(Upload(kScript), "New sequence configuration stored.\r\n");
    const std::string first = Printed();
    EXPECT_NE(first.find("      gptz 450 ppb 300 ppb 4.000\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("    timerstart 01/15/2026 06:30\r\n    timerdelta 001:00:00\r\n"),
              std::string::npos);
    ASSERT_EQ(Upload(Split(first)), "New sequence configuration stored.\r\n");
    EXPECT_EQ(Printed(), first);
    const std::string listing = Printed(framework::fmtflags::kForcePrimary);
    EXPECT_NE(listing.find("\r\nPROPERTIES FOR SEQUENCE MORNING:\r\n  NAME:              MORNING"
                           "\r\n  REPEAT COUNT:      3\r\n"),
              std::string::npos);
    EXPECT_NE(listing.find("  STEPS:             12\r\n    GENERATE 400 PPB NO,5.000 LPM\r\n"),
              std::string::npos);
}

// The good script is stored first, so that each refused upload has something to damage. The image
// is compared after each case, which also shows that one case leaves nothing behind for the next.
TEST_F(SequenceTest, ErrorsLeaveTheConfigurationAndNameTheirTokens) {
    ASSERT_EQ(Upload(kScript), "New sequence configuration stored.\r\n");
    const std::vector<uint8_t> before = Image();
    struct Case {
        Lines lines;
        const char* reply;
    };
    // The reply names the token at which parsing failed. Names compare without case, so "x"
    // collides with "X", and the first of the two is not stored either. The "generate" without a
    // gas fails at STEPEND, the token read in the gas's place, and February 30 is reported by its
    // month, "02".
    const Case cases[] = {
        {{"SEQBEGIN NAME \"X\" REPEATCOUNT 101 SEQEND"},
         "1 errors encountered. Sequence configuration not modified.\r\nErrors encountered at "
         "the following locations: 101\r\n"},
        {{"SEQBEGIN NAME \"X\" SEQEND", "SEQBEGIN NAME \"x\" SEQEND"},
         "1 errors encountered. Sequence configuration not modified.\r\nErrors encountered at "
         "the following locations: x\r\n"},
        {{"SEQLISTBEGIN SEQBEGIN NAME \"X\" CCINPUT \"12\" SEQEND SEQLISTEND"},
         "1 errors encountered. Sequence configuration not modified.\r\nErrors encountered at "
         "the following locations: 12\r\n"},
        {{"SEQBEGIN NAME \"X\" STEPBEGIN generate 400 ppb STEPEND SEQEND"},
         "1 errors encountered. Sequence configuration not modified.\r\nErrors encountered at "
         "the following locations: STEPEND\r\n"},
        {{"SEQBEGIN NAME \"X\" TIMERSTART 02/30/2026 06:30 SEQEND"},
         "1 errors encountered. Sequence configuration not modified.\r\nErrors encountered at "
         "the following locations: 02\r\n"},
        {{"SEQDELETE"}, "No sequence name specified.\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Upload(c.lines), c.reply) << c.lines[0];
        EXPECT_EQ(Image(), before) << c.lines[0];
    }
}

// Unlike the cases above, ONE is complete before the bad token turns up in TWO. ONE is therefore
// stored, TWO is dropped whole, and the reply carries both messages.
TEST_F(SequenceTest, ALaterBrokenSequenceKeepsThoseBeforeItAndIsReported) {
    EXPECT_EQ(Upload({"SEQBEGIN NAME \"ONE\" SEQEND", "SEQBEGIN NAME \"TWO\" BOGUS", "SEQEND"}),
              "New sequence configuration stored.\r\n1 errors encountered. The sequences from "
              "there on were not stored.\r\nErrors encountered at the following locations: "
              "BOGUS\r\n");
    EXPECT_TRUE(Seqs().Exists(framework::EString("ONE")));
    EXPECT_FALSE(Seqs().Exists(framework::EString("TWO")));
}

TEST_F(SequenceTest, AddReplaceDeleteAndAnEmptyList) {
    ASSERT_EQ(Upload(kScript), "New sequence configuration stored.\r\n");
    // A SEQBEGIN outside SEQLISTBEGIN replaces the sequence of the same name and leaves the others
    // alone.
    EXPECT_EQ(Upload({"SEQBEGIN NAME \"EVENING\" REPEATCOUNT 2 SEQEND"}),
              "New sequence configuration stored.\r\n");
    EXPECT_EQ(Seqs().Find(framework::EString("EVENING"))->RepeatCount(), 2);
    EXPECT_TRUE(Seqs().Exists(framework::EString("MORNING")));
    // An unknown name is reported but does not stop the deletion of the others, so of the two
    // sequences EVENING remains.
    EXPECT_EQ(Upload({"SEQDELETE \"MORNING\" \"NONE\""}),
              "Sequence NONE not found.\r\nNew sequence configuration stored.\r\n");
    EXPECT_EQ(Seqs().Count(), 1);
    // The list form replaces the whole configuration, so an empty one clears it and is no error.
    EXPECT_EQ(Upload({"SEQLISTBEGIN", "SEQLISTEND"}), "New sequence configuration stored.\r\n");
    EXPECT_EQ(Seqs().Count(), 0);
    EXPECT_EQ(Printed(framework::fmtflags::kForcePrimary), "NO SEQUENCES DEFINED\r\n");
}

TEST_F(SequenceTest, TheUploadLeavesTheNextCommandsFirstTokenUnread) {
    LineTokens t = Tokens({"SEQBEGIN NAME \"A\" SEQEND", "C PRINT"});
    // ParseUpload works from the current token, so the first one is read before the call.
    t.Next();
    UploadResult r = ParseUpload(t);
    EXPECT_EQ(r.errors, 0);
    // The parser has to look one token past SEQEND to see whether another sequence follows. It
    // stops on that token, and FirstOnLine still tells the caller that a new command begins there.
    EXPECT_EQ(t.Text(), "C");
    EXPECT_TRUE(t.FirstOnLine());
}

// The script has no escape for a double quote or a line break inside a name. The printer writes a
// single quote and a blank instead, so the name that comes back is the printed one, trailing blank
// included, and not the original.
TEST_F(SequenceTest, NamesThatTheScriptCannotQuoteStillRoundTrip) {
    auto* s = new Sequence();
    s->SetPrimaryName(framework::EString("SAY \"HI\"\r"));
    Seqs().Append(s);
    const std::string script = Printed();
    EXPECT_NE(script.find("    name \"SAY 'HI' \"\r\n"), std::string::npos) << script;
    EXPECT_EQ(Upload(Split(script)), "New sequence configuration stored.\r\n");
    EXPECT_TRUE(Seqs().Exists(framework::EString("SAY 'HI' ")));
}

TEST_F(SequenceTest, TheRecordReadsBackByteForByteAndADamagedOneLoadsWhatItCan) {
    ASSERT_EQ(Upload(kScript), "New sequence configuration stored.\r\n");
    const std::vector<uint8_t> image = Image();
    framework::MemoryArchive in(image);
    Seqs().LoadFrom(in);
    EXPECT_EQ(Image(), image);
    // The second sequence's first step gets an unknown class: the first
    // sequence survives whole.
    ASSERT_TRUE(Seqs().Store());
    // A copy is cut, because the whole image is needed again for the last comparison.
    std::vector<uint8_t> damaged = image;
    const std::string evening = "EVENING";
    auto at = std::search(damaged.begin(), damaged.end(), evening.begin(), evening.end());
    ASSERT_NE(at, damaged.end());
    damaged.resize(static_cast<size_t>(at - damaged.begin()) + 20); // cut inside EVENING
    framework::MemoryArchive cut(damaged);
    Seqs().LoadFrom(cut);
    // The load replaces the list by what could be read: the count falls from two to one, and
    // MORNING still has its twelve steps.
    EXPECT_EQ(Seqs().Count(), 1);
    EXPECT_EQ(Seqs().Find(framework::EString("MORNING"))->StepCount(), 12);
    // The stored record loads again (a restart).
    ASSERT_TRUE(Seqs().Load());
    EXPECT_EQ(Image(), image);
}

// A zero interval can arrive by two ways, the script and the stored record, and both have to end
// up as one day.
TEST_F(SequenceTest, ATimerDeltaOfZeroIsOneDay) {
    Upload({"SEQBEGIN NAME \"T\" TIMER ENABLED TIMERSTART 01/01/2026 00:00 TIMERDELTA 0:0:0 "
            "SEQEND"});
    Sequence* s = Seqs().Find(framework::EString("T"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->TimerDelta(), Sequence::kDayS);
    framework::MemoryArchive a;
    Seqs().StoreTo(a);
    std::vector<uint8_t> bytes = a.Bytes();
    // Zero the stored delta (the u32 after the start) and load it.
    const uint32_t start = s->TimerStart();
    // Looks for the start time at each byte offset, as its place in the record is not fixed here,
    // and clears the four bytes after it. The bound i + 8 keeps both numbers inside the buffer.
    // The comparison relies on the record holding the number in the byte order of the host.
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &start, 4) == 0) std::memset(&bytes[i + 4], 0, 4);
    framework::MemoryArchive zeroed(bytes);
    Seqs().LoadFrom(zeroed);
    // Find is asked again because the load rebuilt the list, after which s must not be used. At
    // the start time itself the time left is a full interval, so the result shows the interval in
    // effect.
    EXPECT_EQ(Seqs().Find(framework::EString("T"))->SecondsToNextStart(start), Sequence::kDayS);
}

TEST_F(SequenceTest, SecondsToTheNextStart) {
    Sequence s;
    s.SetTimerStart(1000000);
    s.SetTimerDelta(3600);
    // Before the start, the plain difference counts. From the start on, it is the interval less
    // the time already spent in it: at 3601 seconds past the start, one second of the second hour
    // is gone and 3599 are left. An exact multiple, such as 7200, gives 3600 and not 0.
    const struct {
        uint32_t now, left;
    } cases[] = {{999000, 1000},
                 {1000000, 3600},
                 {1000000 + 7200, 3600},
                 {1000000 + 3599, 1},
                 {1000000 + 3601, 3599}};
    for (const auto& c : cases)
        EXPECT_EQ(s.SecondsToNextStart(c.now), c.left) << c.now;
}

TEST_F(SequenceTest, TheTimerStartsTheFirstDueSequenceAtItsTime) {
    Upload({"SEQBEGIN NAME \"LATE\" TIMER ENABLED TIMERSTART 01/01/2026 07:00 SEQEND",
            "SEQBEGIN NAME \"EARLY\" TIMER ENABLED TIMERSTART 01/01/2026 06:00 SEQEND",
            "SEQBEGIN NAME \"SAME\" TIMER ENABLED TIMERSTART 01/01/2026 06:00 SEQEND"});
    framework::DateTime now;
    now.SetDateTime(2026, 1, 1, 5, 0, 0);
    // From 05:00 to 06:00 is 3600 seconds; the timer gets one more, so that it expires just after
    // the start and not on it. EARLY and SAME are due together, and the one earlier in the list
    // wins.
    EXPECT_EQ(Seqs().ArmTimer(now.Seconds()), 3601u);
    EXPECT_EQ(Seqs().NextTimed(), "EARLY");
    Seqs().TimerExpired(now.Seconds() + 3601);
    EXPECT_EQ(Seqs().NextTimed(), "LATE"); // SAME's 06:00 start lies in the past now
    RunQueue();
    // SAME was due at the same moment but is not run: one expiry starts one sequence.
    EXPECT_EQ(Announced(), (Lines{"SEQUENCE EARLY, CYCLE 1 OF 1"}));
}

TEST_F(SequenceTest, CyclesAreReportedAndAZeroRepeatRunsUntilANewerAction) {
    // R3 has a duration of zero so that its three cycles pass without waiting. FOREVER gets a
    // short real one, which leaves time for another action to arrive while it runs.
    Upload({"SEQBEGIN NAME \"R3\" REPEATCOUNT 3 STEPBEGIN duration 0.0 STEPEND SEQEND",
            "SEQBEGIN NAME \"FOREVER\" REPEATCOUNT 0 STEPBEGIN duration 0.01 STEPEND SEQEND"});
    M().Submit(new ExecSeqAction(origin::kRemote, framework::EString("R3")), false);
    RunQueue();
    EXPECT_EQ(Announced(), (Lines{"SEQUENCE R3, CYCLE 1 OF 3", "SEQUENCE R3, CYCLE 2 OF 3",
                                  "SEQUENCE R3, CYCLE 3 OF 3"}));
    M().Submit(new ExecSeqAction(origin::kRemote, framework::EString("FOREVER")), false);
    // The standby has to come from a second thread, because RunOne below does not return while the
    // endless sequence runs. Without a newer action the test would hang there.
    std::thread later([this] {
        while (Announced().size() < 1)
            std::this_thread::yield();
        M().Submit(new StandbyAction(origin::kRemote), false);
    });
    ASSERT_TRUE(M().RunOne(-1));
    // Joined before the checks, so that Submit has returned by the time the queue is counted.
    later.join();
    EXPECT_EQ(M().Pending(), 1); // the standby that ended it
    EXPECT_FALSE(M().SequenceRunning());
}

// SELF runs itself, so nothing but the depth limit ends it. Five announcements mean that the sixth
// level was refused, and a depth of 0 with no current sequence shows that each level was left
// again.
TEST_F(SequenceTest, NestingStopsAtFiveLevels) {
    Upload({"SEQBEGIN NAME \"SELF\" STEPBEGIN execseq \"SELF\" STEPEND SEQEND"});
    M().Submit(new ExecSeqAction(origin::kRemote, framework::EString("SELF")), false);
    RunQueue();
    EXPECT_EQ(Announced().size(), 5u);
    EXPECT_EQ(Seqs().Depth(), 0);
    EXPECT_EQ(Seqs().Current(), nullptr);
}

// Running the step brings the ozone to 0 while the step asks for 400 PPB. The change must stay out
// of the stored step, or a later cycle, print or store would carry the zero.
TEST_F(SequenceTest, GptzInASequenceLeavesItsStepAsStored) {
    FillPort1(50.0f);
    Upload({"SEQBEGIN NAME \"Z\" STEPBEGIN gptz 450 ppb 400 ppb STEPEND SEQEND"});
    M().Submit(new ExecSeqAction(origin::kRemote, framework::EString("Z")), false);
    RunQueue();
    EXPECT_EQ(M().CurrentValueText(valuekind::kOzone, 0), "0 PPB O3");
    GptAction* step = *Seqs().Find(framework::EString("Z"))->Steps().Members<GptAction>().begin();
    EXPECT_EQ(step->Describe(framework::fmtflags::kRemoteForm), "GPTZ 450 PPB 400 PPB");
}

// The pattern "101" closes contacts 1 and 3, which reads as 0x5. Holding the same reading starts
// nothing more; the contacts must first leave the pattern, here by 0x1, before 0x5 starts the
// sequence again.
TEST_F(SequenceTest, AContactPatternStartsItsSequenceOncePerChange) {
    Upload({"SEQBEGIN NAME \"CC\" CCINPUT \"101\" SEQEND"});
    EXPECT_EQ(Seqs().MonitorReading(0x5), "CC");
    EXPECT_EQ(Seqs().MonitorReading(0x5), "");
    EXPECT_EQ(Seqs().MonitorReading(0x1), "");
    EXPECT_EQ(Seqs().MonitorReading(0x5), "CC");
    EXPECT_EQ(RunQueue(), 2); // the sequence, twice (no output choice without DUAL GAS OUTPUT)
}

TEST_F(SequenceTest, DeletingWaitsForTheRunningSequence) {
    Upload({"SEQBEGIN NAME \"A\" SEQEND"});
    // Shared access keeps the upload from getting exclusive access, so the deletion is refused and
    // A stays. The same command works after ReleaseShared, which shows that the refusal left no
    // lock behind.
    ASSERT_TRUE(Seqs().AcquireShared(0)); // as a running sequence holds it
    EXPECT_EQ(Upload({"SEQDELETE \"A\""}),
              "Unable to lock sequence configuration for exclusive access.\r\n");
    EXPECT_TRUE(Seqs().Exists(framework::EString("A")));
    Seqs().ReleaseShared();
    EXPECT_EQ(Upload({"SEQDELETE \"A\""}), "New sequence configuration stored.\r\n");
}

} // namespace
} // namespace actionstest

namespace actionstest {
namespace {

using namespace actions;

// Uses its own ActionModule in place of the fixture's, so that the mode texts reach a callback of
// the test. The callback holds references to modes and lock, which must therefore be declared
// before the module and outlive it.
TEST_F(ActionsTest, RemainingTimeCountsDownOverTheDurationSteps) {
    std::vector<std::string> modes;
    std::mutex lock;
    ActionServices services;
    services.setMode = [&](const framework::EString& text, const framework::EString&, uint16_t id,
                           bool) {
        // The module may call from another thread, so modes is touched under the lock here and
        // again in the final comparison.
        std::lock_guard<std::mutex> hold(lock);
        if (id == 101) modes.push_back(text.Str());
    };
    ActionModule local(services);
    auto* s = new Sequence();
    s->SetPrimaryName(framework::EString("P"));
    // Two and three minutes make 300 seconds. Splitting them shows that the countdown runs over
    // the sum and does not start again at the second step.
    s->AddStep(new DelayAction(origin::kLocal, 2.0f));
    s->AddStep(new DelayAction(origin::kLocal, 3.0f));
    local.Sequences().Append(s);
    // The list is filled by hand here and not by an upload, so the name index is built by hand as
    // well.
    local.Sequences().BuildIndex(framework::NamedObjectList::kNameIndex);
    local.Sequences().SetProgressMode(progress::kRemaining);
    ASSERT_TRUE(local.Submit(new ExecSeqAction(origin::kRemote, framework::EString("P")), false));
    ASSERT_TRUE(local.RunOne(-1));
    std::lock_guard<std::mutex> hold(lock);
    // The cycle shows the name, then the time left over both steps, once a
    // second, from five minutes down to the last second.
    std::vector<std::string> expected = {"P"};
    // 300 gives "T-00:05:00", 299 gives "T-00:04:59" and the last entry is "T-00:00:01". No text
    // is expected for zero, so with the name there are 301 entries.
    for (int left = 300; left > 0; --left) {
        char text[16];
        std::snprintf(text, sizeof text, "T-00:%02d:%02d", left / 60, left % 60);
        expected.push_back(text);
    }
    EXPECT_EQ(modes, expected);
}

} // namespace
} // namespace actionstest

// The diagnostic tests: the leak check's verdicts on the instrument clock,
// the test list and what a host may start, a remote run's frame, the
// signal browser's lock, and halt and the watchdog test.
#include "diagnostics/Diagnostics.h"

#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "status/StatusFlag.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using diagnostics::DiagnosticServices;
using diagnostics::DiagnosticTestList;
using diagnostics::LeakCheck;

// The texts these tests read.
bool Texts(void*, uint16_t id, uint32_t, framework::EString& out) {
    static const std::map<uint16_t, const char*> table = {
        {31379, "LEAK CHECK %0.1f PSIG, %0.0f%%"}, {48574, "LEAK CHECK PASSED %0.1f PSIG"},
        {31220, "LEAK CHECK FAILED %0.1f PSIG"},   {48458, "LEAK CHECK ABORTED %0.1f PSIG"},
        {40110, "ENTER DIAGNOSTIC MODE"},          {40111, "EXIT DIAGNOSTIC MODE"},
        {40112, "BEGINNING LEAK CHECK"},           {29138, "SIGNAL I/O"},
    };
    auto it = table.find(id);
    // An id outside the table reports no text, so a test that comes to show a new message needs
    // its id added above.
    if (it == table.end()) return false;
    out = framework::EString(it->second);
    return true;
}

// The text lookup is installed for the whole process, so each test puts it in place and takes it
// out again; otherwise it would carry over into the next test.
class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override { framework::InstallTextLookup(&Texts, nullptr); }
    void TearDown() override { framework::InstallTextLookup(nullptr, nullptr); }
};

// Collects what is written in one string. Write reports the full length, so the writer sees its
// text accepted in one go.
class Lines : public framework::TextOutput {
public:
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        return length;
    }
    std::string text;
};

// A manifold whose pressure follows the clock: `at` (minutes) → PSIG,
// linear between the points.
struct Manifold {
    // The points must be in ascending order of time, and there must be at least one, since
    // Pressure falls back on the last.
    explicit Manifold(std::vector<std::pair<float, float>> p) : points(std::move(p)) {}
    std::vector<std::pair<float, float>> points;
    uint64_t nowMs = 0;
    std::map<std::string, bool> valves;
    bool diluent = false;
    float Pressure() const {
        // The clock counts milliseconds, the points are in minutes.
        const float m = static_cast<float>(nowMs) / 60000.0f;
        for (size_t i = 1; i < points.size(); ++i) {
            // The first point not yet passed ends the segment that holds the present time.
            if (m <= points[i].first) {
                const auto [m0, p0] = points[i - 1];
                const auto [m1, p1] = points[i];
                // Linear interpolation: with {0, 0} and {1, 30} at 30 s, m is 0.5 and the pressure
                // 0 + 30 * 0.5 = 15 PSIG.
                return p0 + (p1 - p0) * (m - m0) / (m1 - m0);
            }
        }
        // After the last point the pressure stays at its value.
        return points.back().second;
    }
    // The callbacks hold a pointer to this manifold, so it must outlive the check that uses them
    // and must not be moved or copied in between.
    LeakCheck::Plant GetPlant() {
        LeakCheck::Plant p;
        p.setValve = [this](const char* v, bool on) { valves[v] = on; };
        p.diluent = [this](bool on) { diluent = on; };
        p.pressure = [this] { return Pressure(); };
        return p;
    }
};

TEST_F(Diagnostics, LeakCheckVerdicts) {
    struct Case {
        std::vector<std::pair<float, float>> points;
        LeakCheck::Phase verdict;
        const char* result;
    };
    // The first two rows reach 30 PSIG at one minute and differ in the loss over the next five: 4
    // PSIG passes, 6 PSIG fails.
    const Case cases[] = {
        {{{0, 0}, {1, 30}, {6, 26}}, LeakCheck::Phase::Passed, "LEAK CHECK PASSED 26.0 PSIG"},
        {{{0, 0}, {1, 30}, {6, 24}}, LeakCheck::Phase::Failed, "LEAK CHECK FAILED 24.0 PSIG"},
        // Not even 25 PSIG after the first minute: failed at once.
        {{{0, 0}, {1, 24}}, LeakCheck::Phase::Failed, "LEAK CHECK FAILED 24.0 PSIG"},
    };
    for (const Case& c : cases) {
        Manifold m(c.points);
        LeakCheck check(m.GetPlant());
        check.begin(0);
        // Reading a name from `valves` adds it as false if it was not commanded yet, so a true
        // here proves that begin opened the valve.
        EXPECT_TRUE(m.valves["PURGE_VALVE"] && m.valves["INPUT_VALVE"] && m.valves["VENT_VALVE"]);
        EXPECT_FALSE(m.valves["OUTPUT_VALVE_B"]);
        EXPECT_TRUE(m.diluent);
        bool inputClosed = false;
        // The ten-minute limit ends the loop for a check that never finishes, and the phase
        // comparison below then reports it.
        while (!check.Finished() && m.nowMs < 10 * 60000) {
            m.nowMs += LeakCheck::kStepMs;
            check.Step(m.nowMs);
            // Latched during the run, because Restore opens the input valve again and the final
            // state would not show that it had been closed.
            inputClosed = inputClosed || !m.valves["INPUT_VALVE"];
        }
        EXPECT_EQ(check.GetPhase(), c.verdict);
        EXPECT_EQ(check.ResultText().Str(), c.result);
        // Rows with three points go on to the hold, which needs the input closed; the two-point
        // row fails at the first minute and never gets there.
        EXPECT_EQ(inputClosed, c.points.size() > 2); // held only after pressurising
        check.Restore();
        EXPECT_FALSE(m.valves["PURGE_VALVE"] || m.valves["VENT_VALVE"] || m.diluent);
        EXPECT_TRUE(m.valves["INPUT_VALVE"]);
    }
    // A separate run stopped in mid-ramp: at 30 s the pressure is 15 PSIG, and 0.5 of 6 minutes is
    // 8.3%, shown as 8%.
    Manifold m({{0, 0}, {1, 30}});
    LeakCheck check(m.GetPlant());
    check.begin(0);
    m.nowMs = 30000;
    check.Step(m.nowMs);
    EXPECT_EQ(check.ProgressText().Str(), "LEAK CHECK 15.0 PSIG, 8%");
}

TEST_F(Diagnostics, ListNamesTheRemoteTestsAndLevelsHideTheRest) {
    DiagnosticTestList list{DiagnosticServices{}};
    Lines out;
    list.listNames(out);
    std::vector<std::string> names;
    // Takes one CR LF terminated line at a time and steps over both characters; text after the
    // last terminator is ignored.
    for (size_t at = 0, eol; (eol = out.text.find("\r\n", at)) != std::string::npos; at = eol + 2) {
        const std::string line = out.text.substr(at, eol - at);
        // With no space in the line rfind gives npos, and npos + 1 wraps to 0, so the whole line
        // is kept.
        names.push_back(line.substr(line.rfind(' ') + 1)); // after the reply prefix
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SIG", "O3GEN", "LEAK"}));
    EXPECT_EQ(list.Count(), 16);
    int levels[3] = {0, 0, 0};
    for (const diagnostics::DiagnosticTest* t : list.Members<diagnostics::DiagnosticTest>())
        ++levels[t->Level() - 100];
    EXPECT_EQ(levels[0], 9); // up to TCHN; PCOMP and the rest need a higher code
    EXPECT_EQ(levels[2], 1); // WATCHDOG: the service code only
    // The name is given in lower case to show that Find ignores case.
    EXPECT_EQ(list.Find(framework::EString("sig"))->Describe(0).Str(), "SIGNAL I/O");
}

// A remote leak check: the frame, the test's own texts, standby first, and
// the abort (the ended wait) restoring the valves.
TEST_F(Diagnostics, RemoteLeakCheckIsFramedAndAbortable) {
    // The pressure profile would pass if left to run, so the aborted result can come only from the
    // ended wait.
    Manifold m({{0, 0}, {1, 30}, {6, 26}});
    std::vector<std::string> replies, calls;
    int waits = 0;
    DiagnosticServices s;
    s.leakPlant = m.GetPlant();
    s.nowMs = [&] { return m.nowMs; };
    s.standby = [&] { calls.push_back("standby"); };
    s.setTestMode = [&](uint16_t id) { calls.push_back("mode " + std::to_string(id)); };
    s.clearTestMode = [&] { calls.push_back("clear"); };
    // Waiting moves the manifold's clock instead of real time. A result of -1 lets the run go on,
    // -2 ends it.
    s.waitKey = [&](int ms) {
        m.nowMs += static_cast<uint64_t>(ms);
        return ++waits == 3 ? -2 : -1; // the third wait ends by the abort
    };
    DiagnosticTestList list{s};
    auto* leak = list.Find(framework::EString("LEAK"));
    list.RunRemote(*leak, [&](const framework::EString& t) { replies.push_back(t.Str()); });
    // The 5.0 PSIG is the pressure ten seconds into the ramp, which climbs 30 PSIG in its first
    // minute.
    EXPECT_EQ(replies,
              (std::vector<std::string>{"ENTER DIAGNOSTIC MODE", "BEGINNING LEAK CHECK",
                                        "LEAK CHECK ABORTED 5.0 PSIG", "EXIT DIAGNOSTIC MODE"}));
    // The test mode is set before standby is asked for, and cleared once, at the end, even though
    // the run was aborted.
    EXPECT_EQ(calls, (std::vector<std::string>{"mode 43514", "standby", "clear"}));
    EXPECT_FALSE(m.valves["VENT_VALVE"]);
    // The diagnostic flag must not stay active after the run, aborted or not.
    EXPECT_FALSE(list.DiagnosticFlag().IsActive());
}

TEST_F(Diagnostics, SignalBrowserFlagAndItsLock) {
    bool lockFree = false, browsing = false, released = false;
    DiagnosticServices s;
    s.takeIO = [&] { return lockFree; };
    s.giveIO = [&] { lockFree = true; };
    // The callback needs the list, but the list is built from the services that hold the callback,
    // so the pointer is filled in afterwards. It is read only while a test runs.
    DiagnosticTestList* self = nullptr;
    // Samples the flag from inside the browse, the one moment when it should be set; after the run
    // it reads false again.
    s.browseSignals = [&] { browsing = self->SignalBrowserRunning(); };
    s.releaseOverrides = [&] { released = true; };
    DiagnosticTestList list{s};
    self = &list;
    auto* sig = list.Find(framework::EString("SIG"));
    // takeIO returns false, so neither the browse nor the release of overrides may happen.
    list.runTest(*sig, {}, 0); // busy: gives up silently
    EXPECT_FALSE(browsing || released);
    lockFree = true;
    list.runTest(*sig, {}, 0);
    EXPECT_TRUE(browsing && released);
    EXPECT_FALSE(list.SignalBrowserRunning());
}

TEST_F(Diagnostics, HaltAndWatchdogRestartThroughTheBoard) {
    std::vector<std::string> calls;
    // The answer to the reboot question, changed between the two HALT runs.
    bool yes = false;
    DiagnosticServices s;
    s.confirmReboot = [&] { return yes; };
    s.restart = [&] { calls.push_back("reset"); };
    s.sleep = [&](int ms) { calls.push_back("sleep " + std::to_string(ms)); };
    s.stopWatchdogStrobe = [&] { calls.push_back("strobe off"); };
    DiagnosticTestList list{s};
    list.runTest(*list.Find(framework::EString("HALT")), {}, 0);
    EXPECT_TRUE(calls.empty()); // answered NO
    yes = true;
    list.runTest(*list.Find(framework::EString("HALT")), {}, 0);
    list.runTest(*list.Find(framework::EString("WATCHDOG")), {}, 0);
    // The confirmed HALT adds only the reset. WATCHDOG calls no reset itself: it sleeps a second
    // and then stops the strobe.
    EXPECT_EQ(calls, (std::vector<std::string>{"reset", "sleep 1000", "strobe off"}));
}

} // namespace

namespace {

TEST_F(Diagnostics, AccessCodesGrantTheirLevels) {
    // The first two codes give the same level and flags, the third and fourth a higher level and
    // one browse flag each.
    const diagnostics::AccessCodes codes{929, 818, 474, 353};
    const struct {
        int code;
        bool granted;
        int level;
        uint32_t flags;
    } cases[] = {
        {929, true, 100, 0},      {818, true, 100, 0}, {474, true, 101, 0x0080},
        {353, true, 102, 0x0040}, {0, false, 0, 0},    {999, false, 0, 0},
    };
    for (const auto& c : cases) {
        diagnostics::Access a;
        EXPECT_EQ(diagnostics::AccessFor(c.code, codes, a), c.granted) << c.code;
        // A refused code is checked by the return value alone; what it leaves in `a` is not part
        // of the test.
        if (!c.granted) continue;
        EXPECT_EQ(a.level, c.level);
        EXPECT_EQ(a.browseFlags, c.flags);
    }
    // A code setting that is missing (-1) matches no entry, not even -1.
    diagnostics::Access a;
    EXPECT_FALSE(diagnostics::AccessFor(-1, diagnostics::AccessCodes{}, a));
}

// The prompt starts at 0; a wrong code says so and grants nothing; the
// level decides what the browse shows.
TEST_F(Diagnostics, AccessPromptAndWhatEachLevelSees) {
    // `prompted` starts at -1, so the later comparison with 0 shows that the prompt was really
    // called with 0.
    int entered = 0, invalid = 0, prompted = -1;
    DiagnosticServices s;
    // The code goes both ways: it arrives as the value the prompt starts from and leaves as what
    // was typed. Returning true means the entry was confirmed.
    s.enterCode = [&](int& code) {
        prompted = code;
        code = entered;
        return true;
    };
    s.codes = [] { return diagnostics::AccessCodes{929, 818, 474, 353}; };
    s.showInvalidCode = [&] { ++invalid; };
    DiagnosticTestList list{s};
    diagnostics::Access a;
    entered = 123;
    EXPECT_FALSE(list.accessLevel(a));
    EXPECT_EQ(prompted, 0);
    EXPECT_EQ(invalid, 1);
    // Levels are cumulative: 101 adds six tests to the nine of level 100, and 102 adds WATCHDOG.
    // The last name also pins the list's order, so a test added or moved changes this table.
    for (auto [level, shown, last] :
         {std::tuple{100, 9, "TCHN"}, {101, 15, "SIMIO"}, {102, 16, "WATCHDOG"}}) {
        framework::NamedObjectIterator it(&list, framework::EString(), level, 0);
        int n = 0;
        std::string name;
        // `n` counts the items and `name` keeps the last one seen. Items come as void pointers and
        // are cast to RootObject first, then down to the test type.
        for (void* item = it.First(); item; item = it.Next(), ++n)
            name =
                static_cast<diagnostics::DiagnosticTest*>(static_cast<framework::RootObject*>(item))
                    ->PrimaryName()
                    .Str();
        EXPECT_EQ(n, shown) << level;
        EXPECT_EQ(name, last) << level;
    }
}

} // namespace

// The flag mechanics: debouncing, latch and enable, and the flag list.
#include "StatusFixture.h"

#include "framework/NamedObjectList.h"

#include <atomic>
#include <string>
#include <thread>

namespace status::test {
namespace {

// A flag that records its notifications (the state seen by each).
struct Recorder {
    // Declared before `flag` because members are destroyed in reverse order: the vector the
    // handler writes to outlives the flag.
    std::vector<bool> seen;
    AppStatusFlag flag;
    // The handler keeps a pointer to this Recorder, so a copied or moved one would still report to
    // the old object.
    Recorder(int threshold, bool enabled, uint16_t id = 0)
        : flag(id, enabled, threshold, [this](AppStatusFlag& f) { seen.push_back(f.IsActive()); }) {
    }
};

using FlagMechanics = StatusTest;

// Each case runs a script of reports on a fresh flag: 'T'/'F' conditions,
// 'L' latch, 'D' disable, 'E' enable.
TEST_F(FlagMechanics, ScriptsOfReports) {
    const struct {
        const char* what;
        int threshold;
        bool enabled;
        // Takes one character per report. With threshold 3, "TTFTTFTTT" counts 1, 2, 0, 1, 2, 0,
        // 1, 2, 3, so only the last report activates. In "TTDETT" disabling drops the first two,
        // and the two after enabling are one short.
        const char* script;
        bool active;
        // The expected notifications in order, each given as the state at the time of the call:
        // {true, false} means one activation and then one withdrawal.
        std::vector<bool> notified;
    } cases[] = {
        {"broken run does not count", 3, true, "TTFTT", false, {}},
        {"third consecutive true activates once", 3, true, "TTFTTT", true, {true}},
        {"further trues notify nothing", 3, true, "TTTTTT", true, {true}},
        {"false to an inactive flag notifies nothing", 1, true, "FF", false, {}},
        {"a run after a false counts afresh", 3, true, "TTFTTFTTT", true, {true}},
        {"false after active notifies once", 1, true, "TFF", false, {true, false}},
        {"disabled flag ignores reports", 1, false, "TTT", false, {}},
        {"disabling an active flag notifies once", 1, true, "TDTT", false, {true, false}},
        {"enabling again does not activate", 1, true, "TDTE", false, {true, false}},
        {"enabled flag needs fresh reports", 3, true, "TTDETT", false, {}},
        {"latch on a disabled flag changes nothing", 3, false, "L", false, {}},
        {"latch bypasses the count", 3, true, "L", true, {true}},
        {"latch on an active flag changes nothing", 1, true, "TL", true, {true}},
        {"latch keeps the count: false clears", 3, true, "TLF", false, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new flag for each case, so that no count, state or notification carries over from the
        // one before.
        Recorder r(c.threshold, c.enabled);
        for (const char* p = c.script; *p; ++p) {
            switch (*p) {
            case 'T':
                r.flag.SetCondition(true);
                break;
            case 'F':
                r.flag.SetCondition(false);
                break;
            case 'L':
                r.flag.Latch();
                break;
            case 'D':
                r.flag.SetEnabled(false);
                break;
            case 'E':
                r.flag.SetEnabled(true);
                break;
            }
        }
        EXPECT_EQ(r.flag.IsActive(), c.active);
        EXPECT_EQ(r.seen, c.notified);
    }
}

TEST_F(FlagMechanics, LatchReportsWhetherItChangedTheState) {
    Recorder disabled(1, false), enabled(3, true);
    // Latch returns true only if it activated the flag: a disabled flag refuses it, and an active
    // one has nothing left to change.
    EXPECT_FALSE(disabled.flag.Latch());
    // The threshold of 3 doesn't matter here, as a latch activates at once.
    EXPECT_TRUE(enabled.flag.Latch());
    EXPECT_FALSE(enabled.flag.Latch());
    // The second latch must not notify again, so a single entry is expected.
    EXPECT_EQ(enabled.seen, std::vector<bool>{true});
}

TEST_F(FlagMechanics, FlagsWithAnIdJoinTheListWhileTheyLive) {
    framework::NamedObjectList* list = StatusFlagList();
    ASSERT_NE(list, nullptr);
    const int before = list->Count();
    {
        Recorder listed(1, true, 4242), unlisted(1, true, 0);
        EXPECT_EQ(list->Count(), before + 1);
        EXPECT_EQ(list->FindById(4242), &listed.flag);
    }
    EXPECT_EQ(list->Count(), before);
}

// A handler that re-enters the flag from another task while the first
// report is still notifying must not deadlock: notify runs outside "stsm".
TEST_F(FlagMechanics, HandlersRunOutsideTheStatusLock) {
    Recorder other(1, true);
    std::atomic<bool> done{false};
    AppStatusFlag flag(0, true, 1, [&](AppStatusFlag&) {
        std::thread t([&] {
            // This is a different flag from the one notifying, so what is tested is the lock the
            // flags share, not one belonging to a single flag.
            other.flag.SetCondition(true);
            done = true;
        });
        // The handler doesn't return until the other task has finished its report, so notifying
        // with the lock held would hang the test here.
        t.join();
    });
    // With a threshold of 1 this one report activates the flag and runs the handler before the
    // call returns, so both results can be checked straight away.
    flag.SetCondition(true);
    EXPECT_TRUE(done);
    EXPECT_TRUE(other.flag.IsActive());
}

} // namespace
} // namespace status::test

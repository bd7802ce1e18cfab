#include "frontpanel/edit/Beeper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frontpanel::edit::Beeper;

// The beeper's state machine with its output and timers recorded.
struct Recorder {
    std::vector<std::string> events;
    Beeper beeper{Beeper::Outputs{
        [this](bool on) { events.push_back(on ? "on" : "off"); },
        [this](int ms) { events.push_back("phase " + std::to_string(ms)); },
        [this] { events.push_back("stop"); },
        [this](int ms) { events.push_back("pause " + std::to_string(ms)); },
    }};
    void Send(Beeper::Type type, int slot = 0, int a = 0, int b = 0, int count = 0) {
        beeper.Handle({type, slot, a, b, count});
    }
};

TEST(Beeper, APatternSoundsItsCountThenFallsSilent) {
    Recorder r;
    r.Send(Beeper::Type::Start, 0, 100, 300, 2);
    r.Send(Beeper::Type::Phase); // off, one left
    r.Send(Beeper::Type::Phase); // on
    r.Send(Beeper::Type::Phase); // off, none left: the slot ends
    const std::vector<std::string> expected = {"on",        "phase 100", "off", "phase 200", "on",
                                               "phase 100", "off",       "off", "stop"};
    EXPECT_EQ(r.events, expected);
    EXPECT_FALSE(r.beeper.OutputOn());
}

TEST(Beeper, AHigherSlotTakesOverAndAPauseSilencesUntilResumed) {
    Recorder r;
    r.Send(Beeper::Type::Start, 0, 100, 200, 0);
    r.Send(Beeper::Type::Start, 2, 50, 100, 0);
    EXPECT_EQ(r.beeper.CurrentSlot(), 2);
    r.Send(Beeper::Type::Start, 1, 10, 20, 0); // lower: recorded, not started
    EXPECT_EQ(r.beeper.CurrentSlot(), 2);
    r.events.clear();
    r.Send(Beeper::Type::Pause, 0, 500);
    EXPECT_EQ(r.events, (std::vector<std::string>{"off", "stop", "pause 500"}));
    EXPECT_FALSE(r.beeper.Enabled());
    r.Send(Beeper::Type::Phase); // a stale phase changes nothing while paused
    r.events.clear();
    r.Send(Beeper::Type::Resume);
    EXPECT_EQ(r.events, (std::vector<std::string>{"on", "phase 50"}));
    r.Send(Beeper::Type::Stop, 2); // the next active slot sounds
    EXPECT_EQ(r.beeper.CurrentSlot(), 1);
    r.Send(Beeper::Type::Start, 7, 1, 2, 0); // no such slot
    EXPECT_EQ(r.beeper.CurrentSlot(), 1);
}

} // namespace

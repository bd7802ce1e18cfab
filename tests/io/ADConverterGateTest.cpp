// The A/D converter's order: a waiting foreground read goes before every
// background sample, and the background waits out a quiet spell after it.
#include "io/channels/ADConverterGate.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Priority = io::ADConverterGate::Priority;

// Four threads queue up behind a conversion in progress, and the foreground one must get in first
// although background threads were started before it.
TEST(ADConverterGate, AWaitingForegroundReadGoesBeforeTheBackgroundQueue) {
    io::ADConverterGate gate;
    std::mutex logMutex;
    std::vector<std::string> order;
    // Called between Enter and Leave, so the log has the order in which the threads passed the
    // gate.
    auto note = [&](const char* who) {
        std::lock_guard<std::mutex> lock(logMutex);
        order.push_back(who);
    };
    gate.Enter(Priority::Background); // the conversion under way
    std::vector<std::thread> background;
    for (int i = 0; i < 3; ++i)
        background.emplace_back([&] {
            gate.Enter(Priority::Background);
            note("background");
            gate.Leave(Priority::Background);
        });
    std::thread foreground([&] {
        gate.Enter(Priority::Foreground);
        note("foreground");
        gate.Leave(Priority::Foreground);
    });
    // Leaving before the foreground read is queued would let a background thread go first. The
    // background threads need no such wait, since one that arrives late only enters later.
    while (gate.ForegroundWaiting() == 0)
        std::this_thread::yield();
    gate.Leave(Priority::Background);
    foreground.join();
    for (std::thread& t : background)
        t.join();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), "foreground");
}

// Nobody else uses the gate here, so the delay measured comes from the quiet spell alone.
TEST(ADConverterGate, TheBackgroundWaitsAQuietSpellAfterAForegroundRead) {
    io::ADConverterGate gate;
    gate.Enter(Priority::Foreground);
    gate.Leave(Priority::Foreground);
    const uint64_t left = platform::MonotonicMs();
    gate.Enter(Priority::Background);
    EXPECT_GE(platform::MonotonicMs() - left, io::ADConverterGate::kQuietMs);
    gate.Leave(Priority::Background);
}

TEST(ADConverterGate, TheHolderMayEnterAgain) {
    io::ADConverterGate gate;
    gate.Enter(Priority::Foreground);
    // The same thread already holds the gate, so this must return at once, despite the lower
    // priority; otherwise the test would hang. Each Enter has its own Leave, in reverse order.
    gate.Enter(Priority::Background);
    gate.Leave(Priority::Background);
    gate.Leave(Priority::Foreground);
    gate.Enter(Priority::Foreground); // free again
    gate.Leave(Priority::Foreground);
}

} // namespace

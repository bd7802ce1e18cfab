// The board reset as a host sees it on COM1: the outputs go to their safe
// state and the audit lines of that change arrive before the run ends.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

TEST(ResetSafeState, AuditLinesOfTheSafeStateReachCom1BeforeTheRunEnds) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        e2e::BootedSim sim;
        ASSERT_EQ(sim.Boot(true, {"--no-restart"}), "");
        e2e::TerminalClient com1;
        ASSERT_TRUE(com1.Open(sim.Ports().com1));
        ASSERT_TRUE(e2e::SkipBootWarnings(com1));
        // The audit commands have no answer; COM1 also carries the action
        // announcements ('C' lines), which do not count.
        for (const char* audit : {"SIMRBD AUDIT DOUT 16 = ON", "SIMRBD AUDIT DOUT 11 = ON",
                                  "SIMRBD AUDIT AOUT 0 = ON"}) {
            std::vector<std::string> answer = e2e::Ask(com1, audit);
            std::erase_if(answer, [](const std::string& l) { return l.rfind("C  ", 0) == 0; });
            ASSERT_EQ(answer, std::vector<std::string>{}) << audit;
        }
        ASSERT_TRUE(com1.SendLine("D RESET 42"));
        std::vector<std::string> lines;
        std::string line;
        while (com1.ReadLine(line, 5s))
            lines.push_back(line);
        EXPECT_EQ(sim.Process().Wait(20s), 42);
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        for (const char* output : {"DOUT 16", "DOUT 11", "AOUT 0"})
            EXPECT_NE(all.find(output), std::string::npos) << output << " in\n" << all;
    }
}

} // namespace

/*
 * Checks that host::ParseHostOptions takes the options it knows out of an argument list, stores
 * their values and passes the others on in instrumentArgs.
 */
#include "host/HostOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(HostOptions, SplitsHostOptionsFromInstrumentOptions) {
    host::HostOptions o;
    const host::HostParse r =
        host::ParseHostOptions({"n480sim", "--headless", "-d", "3", "--tcp1-port=4000", "--com1",
                                "none", "--time-scale", "10", "-w"},
                               o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.tcp1Port, 4000);
    // No argument names tcp2Port or com2, so these two checks read the defaults.
    EXPECT_EQ(o.tcp2Port, 502);
    EXPECT_EQ(o.com1, "none");
    EXPECT_EQ(o.com2, "pty");
    EXPECT_DOUBLE_EQ(o.timeScale, 10.0);
    EXPECT_EQ(o.instrumentArgs, (std::vector<std::string>{"n480sim", "-d", "3", "-w"}));
}

TEST(HostOptions, RejectsBadValues) {
    const std::vector<std::vector<std::string>> bad = {
        {"n480sim", "--tcp1-port", "70000"}, {"n480sim", "--time-scale", "5000"},
        {"n480sim", "--time-scale", "0.01"}, {"n480sim", "--workdir"},
        {"n480sim", "--frobnicate"},         {"n480sim", "--tcp2-port=abc"},
    };
    // args[1] labels a failure, so each list needs an option after the program name.
    for (const auto& args : bad) {
        host::HostOptions o;
        EXPECT_FALSE(host::ParseHostOptions(args, o).ok) << args[1];
    }
}

} // namespace

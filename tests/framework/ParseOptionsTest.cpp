#include "framework/StartupOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    bool stop;
    framework::ParseResult result;
    framework::StartupOptions options;
};

Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "n480sim");
    Parsed p;
    p.stop =
        framework::ParseOptions(static_cast<int>(args.size()), args.data(), p.options, p.result);
    return p;
}

TEST(ParseOptions, DefaultsTakeTheProgramAsResourceFile) {
    Parsed p = Parse({});
    EXPECT_FALSE(p.stop);
    EXPECT_EQ(p.options.resourceFile, "n480sim");
    EXPECT_EQ(p.options.configFile, "config.bin");
    EXPECT_EQ(p.options.i2cDataRegister, 0x32Cu);
    EXPECT_TRUE(p.options.watchdogEnabled);
}

TEST(ParseOptions, UsageTextHasBothPages) {
    Parsed p = Parse({"-h"});
    EXPECT_TRUE(p.stop);
    EXPECT_FALSE(p.result.error);
    const std::string t = p.result.text.Str();
    EXPECT_EQ(t.rfind("Usage: n480sim [options]\r\n  options:\r\n", 0), 0u);
    EXPECT_NE(t.find("  (type any key for next page)\r\n    -n file     specify config. file "
                     "(default: config.bin in current directory)\r\n"),
              std::string::npos);
    EXPECT_NE(t.find("(default: 0x32c)"), std::string::npos);
    EXPECT_NE(t.find("(default: 0x32f)"), std::string::npos);
    EXPECT_NE(t.find("(default: IRQ0)"), std::string::npos);
    EXPECT_NE(t.find("(0 = polling mode, default: IRQ0)"), std::string::npos);
    EXPECT_NE(t.find("                  5 = VTR \"Q\" series rear board"), std::string::npos);
    EXPECT_NE(t.find("set valve board I2C bus address (default: 0x3a)\r\n"), std::string::npos);
    EXPECT_TRUE(Parse({"/?"}).stop);
}

TEST(ParseOptions, ErrorsNameTheArgumentAndAppendUsage) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    const Case cases[] = {
        {{"-d", "4"}, "Error: invalid display device: 4 (must be 0, 3, or 5)\r\nUsage: "},
        {{"-u", "7"}, "Error: invalid CPU type: 7 (must be 0 or 1)\r\nUsage: "},
        {{"-n"}, "Error: missing configuration file name following -n\r\nUsage: "},
        {{"-K"}, "Error: missing keyboard IRQ number following -K\r\nUsage: "},
        {{"-z"}, "Error: invalid option: -z\r\nUsage: "},
        {{"plain"}, "Error: invalid option: plain\r\nUsage: "},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.args);
        EXPECT_TRUE(p.stop) << c.message;
        EXPECT_TRUE(p.result.error) << c.message;
        EXPECT_EQ(p.result.text.Str().rfind(c.message, 0), 0u) << p.result.text.c_str();
        EXPECT_LE(p.result.text.Length(), 4000);
    }
}

TEST(ParseOptions, ValuesUseAutomaticBaseAndIgnoreOutOfRange) {
    // The prefix selects the number base: 0x400 is hexadecimal and gives 1024, while 010 is octal
    // and gives 8.
    Parsed p = Parse({"-B", "0x400", "-c", "5000", "-i", "010", "-d", "3", "-U", "1", "-w", "-r",
                      "other.res", "-q", "7", "-y"});
    EXPECT_FALSE(p.stop);
    EXPECT_EQ(p.options.i2cDataRegister, 0x400u);
    EXPECT_EQ(p.options.i2cControlRegister, 0x32Fu); // 5000 > 4095: ignored
    EXPECT_EQ(p.options.i2cOwnAddress, 8u);          // octal
    EXPECT_EQ(p.options.displayDevice, 3);
    EXPECT_EQ(p.options.cpuType, 1);
    EXPECT_FALSE(p.options.watchdogEnabled);
    EXPECT_EQ(p.options.resourceFile, "other.res");
    EXPECT_EQ(p.options.i2cInterruptVector, 0u); // no interrupt lines on this host
}

} // namespace

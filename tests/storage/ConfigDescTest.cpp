#include "storage/ConfigDesc.h"

#include "framework/DateTime.h"
#include "framework/Format.h"
#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A text table of the lines' formats.
bool Lookup(void*, uint16_t id, uint32_t, framework::EString& out) {
    static const std::map<uint16_t, const char*> texts = {
        {10582, "N480 Calibrator"}, {15374, "Serial Number %S"}, {44940, "Library Rev %S"},
        {51251, "MS-DOS PC, %S"},   {56713, "PC104 board, %S"},  {65071, "Factory Cfg. Saved %S"},
        {65070, "Support line"},
    };
    auto it = texts.find(id);
    if (it == texts.end()) return false;
    out = it->second;
    return true;
}

class ConfigDescTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        framework::InstallTextLookup(Lookup, nullptr);
        hooks = storage::ConfigDescHooks();
        hooks.serialNumber = [] { return framework::EString("0042"); };
        hooks.replyPrefix = [](char letter) {
            return framework::EString(letter) + framework::EString("  12:00  0001  ");
        };
    }
    void TearDown() override {
        framework::InstallTextLookup(nullptr, nullptr);
        hooks = storage::ConfigDescHooks();
    }

    std::vector<std::string> GetLines(uint32_t flags) {
        framework::NamedObjectList list;
        storage::BuildConfigDescList(list);
        std::vector<std::string> out;
        for (framework::RootObject* line : list.Members())
            out.push_back(line->Describe(flags).Str());
        return out;
    }

    storage::ConfigDescHooks& hooks = storage::ConfigDescHookTable();
};

} // namespace

TEST_F(ConfigDescTest, LinesInOrderWithTheirValues) {
    const auto text = GetLines(0);
    ASSERT_EQ(text.size(), 8u); // no factory-save line
    EXPECT_EQ(text[0], "N480 Calibrator");
    EXPECT_EQ(text[1], "INVALID"); // the part number is product data, absent here
    EXPECT_EQ(text[2], "Serial Number 0042");
    EXPECT_EQ(text[4], "Library Rev " + framework::VersionText().Str());
    EXPECT_EQ(text[6], "MS-DOS PC, " + framework::OsNameText().Str());
    EXPECT_EQ(text[7], "Support line");

    hooks.cpuType = [] { return 1; };
    hooks.factoryDate = [](framework::DateTime& d) { return d.SetDateTime(2024, 3, 5, 10, 0, 0); };
    const auto withDate = GetLines(0);
    ASSERT_EQ(withDate.size(), 9u);
    EXPECT_EQ(withDate[6], "PC104 board, " + framework::OsNameText().Str());
    framework::DateTime d;
    d.SetDateTime(2024, 3, 5, 10, 0, 0);
    EXPECT_EQ(withDate[7], "Factory Cfg. Saved " + d.DateText(2).Str());
    EXPECT_EQ(withDate[8], "Support line");
}

TEST_F(ConfigDescTest, RemoteFormCarriesThePrefixAndTheLineNumber) {
    const auto text = GetLines(0x0001);
    EXPECT_EQ(text[0], "V  12:00  0001  CONFIG[0]=N480 Calibrator");
    EXPECT_EQ(text[2], "V  12:00  0001  CONFIG[2]=Serial Number 0042");
    EXPECT_EQ(text[7], "V  12:00  0001  CONFIG[7]=Support line");
}

// The stored properties of the flow controllers: the record's name and
// layout, what survives a restart, and damaged or odd records.
#include "FlowFixture.h"

#include "framework/MemoryArchive.h"
#include "storage/StorageModule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace flowtest {
namespace {

using flow::MFControllerList;
namespace group = flow::group;

using PropertiesRecord = FlowTest;

std::vector<uint8_t> Stored(MFControllerList& list) {
    framework::MemoryArchive out;
    out.SetMode(framework::Archive::kStoring);
    list.StoreTo(out);
    return out.Bytes();
}

void Load(MFControllerList& list, const std::vector<uint8_t>& bytes) {
    framework::MemoryArchive in(bytes);
    in.SetMode(0);
    list.LoadFrom(in);
}

TEST_F(PropertiesRecord, NamedByTheControllersCodes) {
    const uint16_t ids = List().MemberIdChecksum();
    char expected[32];
    std::snprintf(expected, sizeof expected, "CONFIG/N480 MFC-%04x", ids ^ 3);
    EXPECT_EQ(List().RecordName().Str(), expected);
}

TEST_F(PropertiesRecord, EverythingEditableSurvivesARestart) {
    List().SetAutoCalEnabled(true);
    ASSERT_TRUE(List().SetAutoCalPeriodMinutes(45.0f));
    ASSERT_TRUE(List().SetAutoCalDwellSeconds(30));
    ASSERT_TRUE(List().SetAutoCalLimitPercent(7.5f));
    Dil1().SetSlope(1.25f);
    Dil1().SetOffset(-0.5f);
    Dil1().SetSensorOffsetMv(12.5f);
    Cal1().SetFullScaleLpm(0.2f);
    Cal1().SetPrecision(2);
    io::LITable t = Dil1().Table();
    t.SetX(10, 2400.0f);
    ASSERT_TRUE(t.Validate());
    Dil1().SetTable(t);
    ASSERT_TRUE(List().Store(*storage::FileSystemInstance(), true));
    EXPECT_EQ(shownTexts, std::vector<std::string>{"STORING MFC PROPERTIES"});

    Rebuild();
    EXPECT_TRUE(List().AutoCalEnabled());
    EXPECT_FLOAT_EQ(List().AutoCalPeriodMinutes(), 45.0f);
    EXPECT_EQ(List().AutoCalDwellSeconds(), 30);
    EXPECT_FLOAT_EQ(List().AutoCalLimitPercent(), 7.5f);
    EXPECT_FLOAT_EQ(Dil1().Slope(), 1.25f);
    EXPECT_FLOAT_EQ(Dil1().Offset(), -0.5f);
    EXPECT_FLOAT_EQ(Dil1().SensorOffsetMv(), 12.5f);
    EXPECT_FLOAT_EQ(Dil1().Table().XAt(10), 2400.0f);
    EXPECT_FLOAT_EQ(Cal1().FullScaleLpm(), 0.2f);
    EXPECT_EQ(Cal1().Precision(), 2);
    EXPECT_EQ(Dil1().PrimaryName().Str(), "DIL1");
    EXPECT_EQ(Dil1().GroupFlags(), 5);
    // The stored table has 5 LPM at 2400 mV; slope and offset ask the table
    // for (5.75 + 0.5) / 1.25 = 5 LPM.
    List().RequestFlow(group::kDiluent, 5.75f);
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=2400.0 MV");
}

// Byte offsets in the record body: the settings (11 bytes), the list's
// class id and count (4), then per controller its named part, its table
// and the group flags and four floats (18 bytes).
TEST_F(PropertiesRecord, ATableOfOnePointStillConsumesItsPairs) {
    io::LITable one = Dil1().Table();
    one.SetPoints(2, std::vector<float>{0, 0, 5000, 10}.data());
    Dil1().SetTable(one);
    Dil1().SetSlope(0.9f);
    Cal1().SetOffset(0.01f);
    std::vector<uint8_t> bytes = Stored(List());
    // Make DIL1's stored table one of a single point: count 1, one pair.
    framework::MemoryArchive probe;
    probe.SetMode(framework::Archive::kStoring);
    io::LITable copy = Dil1().Table();
    copy.Serialize(probe);
    const std::vector<uint8_t> table = probe.Bytes();
    auto at = std::search(bytes.begin(), bytes.end(), table.begin(), table.end());
    ASSERT_NE(at, bytes.end());
    const size_t countAt = static_cast<size_t>(at - bytes.begin()) + table.size() - 2 - 16;
    ASSERT_EQ(bytes[countAt], 2);
    bytes[countAt] = 1;
    const auto secondPair = bytes.begin() + static_cast<std::ptrdiff_t>(countAt + 2 + 8);
    bytes.erase(secondPair, secondPair + 8);

    Rebuild();
    Load(List(), bytes);
    EXPECT_FLOAT_EQ(Dil1().Slope(), 0.9f);
    EXPECT_FLOAT_EQ(Cal1().Offset(), 0.01f);
    EXPECT_EQ(Dil1().Table().Count(), 21); // the points it had stay
    EXPECT_EQ(Cal1().GroupFlags(), 6);
}

TEST_F(PropertiesRecord, ADamagedRecordKeepsWhatWasReadWhole) {
    Dil1().SetSlope(1.1f);
    Cal1().SetSlope(0.8f);
    List().SetAutoCalEnabled(true);
    const std::vector<uint8_t> whole = Stored(List());
    const struct {
        const char* what;
        size_t keep;
        float dilSlope, calSlope;
        bool autoCal;
    } cases[] = {
        {"nothing", 0, 1.0f, 1.0f, false},
        {"settings only", 15, 1.0f, 1.0f, true},
        {"DIL1 whole, CAL1 cut", whole.size() - 3, 1.1f, 1.0f, true},
        {"all", whole.size(), 1.1f, 0.8f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        Load(List(), std::vector<uint8_t>(whole.begin(), whole.begin() + c.keep));
        EXPECT_FLOAT_EQ(Dil1().Slope(), c.dilSlope);
        EXPECT_FLOAT_EQ(Cal1().Slope(), c.calSlope);
        EXPECT_EQ(List().AutoCalEnabled(), c.autoCal);
        EXPECT_EQ(Dil1().Id(), flow::kDil1Code);
        EXPECT_EQ(Cal1().PrimaryName().Str(), "CAL1");
    }
}

TEST_F(PropertiesRecord, SettingsOutsideTheirRangesAreNotTaken) {
    framework::MemoryArchive out;
    out.SetMode(framework::Archive::kStoring);
    out.WriteU8(1);
    out.WriteFloat(0.0f); // period below 1 minute
    out.WriteU16(600);    // dwell above 120 s
    out.WriteFloat(NAN);  // limit
    Load(List(), out.Bytes());
    EXPECT_TRUE(List().AutoCalEnabled());
    EXPECT_FLOAT_EQ(List().AutoCalPeriodMinutes(), 30.0f);
    EXPECT_EQ(List().AutoCalDwellSeconds(), 60);
    EXPECT_FLOAT_EQ(List().AutoCalLimitPercent(), 5.0f);
}

// A loaded zero slope is kept (it is what was stored) but never drives.
TEST_F(PropertiesRecord, AStoredZeroSlopeKeepsBothControllersShut) {
    Dil1().SetSlope(0.0f);
    const std::vector<uint8_t> bytes = Stored(List());
    Rebuild();
    Load(List(), bytes);
    EXPECT_EQ(Dil1().Slope(), 0.0f);
    List().RequestFlow(group::kDiluent, 4.96f);
    List().RequestFlow(group::kSource, 0.04f);
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=0.0 MV");
    EXPECT_EQ(Drive(2), "MFC_DRIVE_2=0.0 MV");
    EXPECT_TRUE(WarningActive(status::Warning::MfcFlow));
}

} // namespace
} // namespace flowtest

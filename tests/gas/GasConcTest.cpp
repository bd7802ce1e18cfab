// Concentrations: entries held as mole fractions, adding and removing
// entries, their texts and decimals, and the stored form.
#include "GasFixture.h"

#include "framework/MemoryArchive.h"
#include "gas/EGasConc.h"
#include "gas/GasCodes.h"

#include <cmath>

namespace {

namespace unit = gas::unit;
namespace code = gas::code;

// Checks single concentration entries and the list that holds several of them. Entries are built
// in a display unit, combined through Add and Remove, turned into text under flag bits, and passed
// through a memory archive and back. The expected numbers depend on the conversion between PPB,
// PPM and mole fraction, so the gas list of the fixture has to be in place.
class GasConc : public gastest::GasFixture {};

TEST_F(GasConc, EntriesAreMoleFractionsShownInTheirUnit) {
    gas::GasConcEntry e(400.0f, unit::kPPB, code::kNO);
    EXPECT_FLOAT_EQ(e.value, 400e-9f);
    // The value is converted into the unit the entry already has: 0.5 PPM becomes 500 PPB.
    e.SetValueInUnit(0.5f, unit::kPPM);
    EXPECT_EQ(e.unit, unit::kPPB);
    EXPECT_FLOAT_EQ(e.ValueInOwnUnit(), 500.0f);
    // A gas that is not in the list: stored unconverted, read as NaN.
    const gas::GasConcEntry stranger(7.0f, unit::kPPM, 180);
    EXPECT_FLOAT_EQ(stranger.value, 7.0f);
    EXPECT_TRUE(std::isnan(stranger.ValueInUnit(unit::kPPM)));
}

TEST_F(GasConc, AddAccumulatesTheSameGasAndRemoveKeepsOneEntry) {
    gas::EGasConc c(50.0f, unit::kPPM, code::kNO);
    EXPECT_TRUE(c.Add(gas::GasConcEntry(40.0f, unit::kPPM, code::kNO2)));
    EXPECT_TRUE(c.Add(gas::GasConcEntry(10.0f, unit::kPPM, code::kSO2)));
    // NO2 is already present, so 500 PPB is added as 0.5 PPM to its 40 PPM, giving 40.5, and the
    // count stays at 3.
    EXPECT_TRUE(c.Add(gas::GasConcEntry(500.0f, unit::kPPB, code::kNO2)));
    ASSERT_EQ(c.Count(), 3);
    EXPECT_FLOAT_EQ(c.Find(code::kNO2)->ValueInUnit(unit::kPPM), 40.5f);
    EXPECT_EQ(c.IndexOf(code::kSO2), 2);
    EXPECT_EQ(c.IndexOf(code::kCO), -1);
    // An index past the end yields the first entry.
    EXPECT_EQ(&c.At(7), &c.First());
    // 50 NO + 40.5 NO2 + 10 SO2 = 100.5 PPM.
    EXPECT_FLOAT_EQ(c.TotalInUnit(unit::kPPM), 100.5f);

    c.Remove(code::kNO); // the second moves into the first place
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.First().gas, code::kNO2);
    EXPECT_EQ(c.At(1).gas, code::kSO2);
    c.Remove(code::kSO2);
    c.Remove(code::kNO2); // one entry stays
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c.First().gas, code::kNO2);

    gas::EGasConc full;
    // A new list already counts one entry, so kMaxEntries - 1 different gases fill it and the next
    // new gas is refused.
    for (int g = 0; g < gas::EGasConc::kMaxEntries - 1; ++g)
        EXPECT_TRUE(full.Add(gas::GasConcEntry(1.0f, unit::kPPM, 101 + g)));
    EXPECT_FALSE(full.Add(gas::GasConcEntry(1.0f, unit::kPPM, code::kCO2)));
    EXPECT_EQ(full.Count(), gas::EGasConc::kMaxEntries);
}

TEST_F(GasConc, TextsFollowTheirFlags) {
    const uint32_t all =
        gas::concflags::kShowValue | gas::concflags::kShowUnit | gas::concflags::kShowGas;
    // The low flag bits can carry a fixed number of decimals, as in "all | 2" for 0.50. Automatic
    // decimals show four digits here, chosen after rounding: 9.9994 gives 9.999, but 9.9996 rounds
    // up to 10.00. An unknown unit or gas prints INVALID in its place, and the zero gas prints its
    // name alone.
    struct Case {
        gas::GasConcEntry entry;
        uint32_t flags;
        const char* text;
    } cases[] = {
        {gas::GasConcEntry(50.0f, unit::kPPB, code::kNO), all | gas::concflags::kUnitDecimals,
         "50 PPB NO"},
        {gas::GasConcEntry(0.5f, unit::kPPM, code::kNO), all | 2, "0.50 PPM NO"},
        {gas::GasConcEntry(9.9994f, unit::kPPM, code::kNO), all | gas::concflags::kAutoDecimals,
         "9.999 PPM NO"},
        {gas::GasConcEntry(9.9996f, unit::kPPM, code::kNO), all | gas::concflags::kAutoDecimals,
         "10.00 PPM NO"},
        {gas::GasConcEntry(1000.0f, unit::kPPB, code::kNO), all | gas::concflags::kAutoDecimals,
         "1000 PPB NO"},
        {gas::GasConcEntry(0.0f, unit::kPPM, code::kZero), all, "ZERO"},
        {gas::GasConcEntry(1.0f, 298, code::kNO), all, "1 INVALID NO"},
        {gas::GasConcEntry(1.0f, unit::kPPM, 180),
         gas::concflags::kShowGas | gas::concflags::kDuringGpt, "INVALID DURING GPT"},
        {gas::GasConcEntry(1.0f, unit::kPPM, code::kNO), gas::concflags::kShowValue, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entry.Text(c.flags).Str(), c.text);
    gas::EGasConc two(50.0f, unit::kPPM, code::kNO);
    two.Add(gas::GasConcEntry(5.0f, unit::kPPM, code::kNO2));
    EXPECT_EQ(two.Text(all).Str(), "50 PPM NO, 5 PPM NO2");
}

TEST_F(GasConc, ThreeEntriesStoreAndLoadIdentically) {
    gas::EGasConc c(50.0f, unit::kPPM, code::kNO);
    c.Add(gas::GasConcEntry(40.0f, unit::kPPB, code::kNO2));
    c.Add(gas::GasConcEntry(1.0f, unit::kPCT, code::kCO));
    framework::MemoryArchive out;
    c.Serialize(out);
    // Count, then an 8-byte first entry and 12-byte further ones.
    ASSERT_EQ(out.Bytes().size(), 2u + 8u + 2 * 12u);
    framework::MemoryArchive in(out.Bytes());
    gas::EGasConc back;
    back.Serialize(in);
    EXPECT_TRUE(back == c);

    // A damaged count or a cut-short form changes nothing.
    for (size_t cut : {size_t{0}, size_t{5}, out.Bytes().size() - 1}) {
        // With 34 bytes in all, the cuts leave no count at all, a first entry broken off after 3
        // of its 8 bytes, and a last entry one byte short. The last case shows that entries
        // already read must not reach the list until the whole form has loaded.
        std::vector<uint8_t> bytes(out.Bytes().begin(), out.Bytes().begin() + cut);
        framework::MemoryArchive damaged(bytes);
        gas::EGasConc kept(1.0f, unit::kPPM, code::kSO2);
        kept.Serialize(damaged);
        EXPECT_TRUE(kept == gas::EGasConc(1.0f, unit::kPPM, code::kSO2)) << cut;
    }
    std::vector<uint8_t> eleven = out.Bytes();
    // Overwrites the first byte of the two-byte count, which then no longer agrees with the three
    // entries that follow; the load must leave the single SO2 entry alone.
    eleven[0] = 11;
    framework::MemoryArchive tooMany(eleven);
    gas::EGasConc kept(1.0f, unit::kPPM, code::kSO2);
    kept.Serialize(tooMany);
    EXPECT_EQ(kept.Count(), 1);
}

} // namespace

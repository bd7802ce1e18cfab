// The concentration entry edit's digits: the layout of a value in four
// digit positions, the digit keys, and the unit, gas and decimal steps.
#include "GasFixture.h"

#include "gas/GasCodes.h"
#include "gas/GasEditors.h"

namespace {

namespace unit = gas::unit;
namespace code = gas::code;

class ConcEntryEdit : public gastest::GasFixture {};

constexpr uint32_t kShown =
    gas::concflags::kShowValue | gas::concflags::kShowUnit | gas::concflags::kShowGas;

TEST_F(ConcEntryEdit, ValuesAreLaidOutInFourDigits) {
    struct Case {
        float value;
        int32_t unit;
        uint32_t flags;
        const char* digits;
        const char* text;
    };
    const Case cases[] = {
        {50.0f, unit::kPPM, kShown | gas::concflags::kUnitDecimals, "050.0", "50.0 PPM NO"},
        {400.0f, unit::kPPB, kShown | gas::concflags::kUnitDecimals, "0400", "400 PPB NO"},
        {12345.0f, unit::kPPB, kShown | 0, "9999", "9999 PPB NO"}, // clamped
        {-1.0f, unit::kPPM, kShown | 1, "000.0", "0.0 PPM NO"},    // negative: 0
        {1000.0f, unit::kPPM, kShown | gas::concflags::kAutoDecimals, "1000", "1000 PPM NO"},
        {9.9994f, unit::kPPM, kShown | gas::concflags::kAutoDecimals, "9.999", "9.999 PPM NO"},
        {9.9996f, unit::kPPM, kShown | gas::concflags::kAutoDecimals, "10.00", "10.00 PPM NO"},
        {0.5f, unit::kPPM, kShown | 7, "0.5000", "0.5000 PPM NO"}, // at most 4 decimals
    };
    for (const Case& c : cases) {
        const gas::ConcEntryEditor ed(gas::GasConcEntry(c.value, c.unit, code::kNO), c.flags, {});
        EXPECT_EQ(ed.Digits(), c.digits) << c.value;
        EXPECT_EQ(ed.Text(), c.text) << c.value;
    }
}

TEST_F(ConcEntryEdit, DigitKeysStepTheirDigitAndWrap) {
    gas::ConcEntryEditor ed(gas::GasConcEntry(59.0f, unit::kPPM, code::kNO), kShown | 1, {});
    const char* labels[] = {"0", "5", "9", ".0"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ed.DigitLabel(k), labels[k]) << k;
    ed.StepDigit(2); // 9 wraps to 0 without a carry
    ed.StepDigit(0);
    EXPECT_EQ(ed.Digits(), "150.0");
    EXPECT_FLOAT_EQ(ed.GetEntry().ValueInUnit(unit::kPPM), 150.0f);

    // ZERO and NONE carry no value: no digit keys, nothing stepped.
    gas::ConcEntryEditor none(gas::GasConcEntry(0.0f, unit::kPPM, code::kNone), kShown | 1, {});
    EXPECT_FALSE(none.HasValue());
    none.StepDigit(1);
    EXPECT_EQ(none.Digits(), "000.0");
    EXPECT_EQ(none.Text(), "NONE");
}

// The number shown stays and is read in the new unit or for the new gas;
// the decimals follow the new unit; the steps wrap.
TEST_F(ConcEntryEdit, UnitAndGasStepsKeepTheShownNumber) {
    const gas::ConcChoices choices{{code::kNone, code::kNO, code::kNO2}, {unit::kPPM, unit::kPPB}};
    const uint32_t flags = kShown | gas::concflags::kUnitDecimals;
    gas::ConcEntryEditor ed(gas::GasConcEntry(0.0f, unit::kPPM, code::kNone), flags, choices);
    ed.NextGas();
    EXPECT_EQ(ed.Text(), "0.0 PPM NO");
    ed.StepDigit(1);
    ed.NextUnit(); // 10.0 PPM reads as 10 PPB
    EXPECT_EQ(ed.Text(), "10 PPB NO");
    EXPECT_FLOAT_EQ(ed.GetEntry().value, 10e-9f);
    ed.NextUnit();
    ed.NextGas();
    EXPECT_EQ(ed.Text(), "10.0 PPM NO2");
    ed.NextGas();
    EXPECT_EQ(ed.GetEntry().gas, code::kNone);

    // A unit outside the choices steps to the first choice.
    gas::ConcEntryEditor odd(gas::GasConcEntry(1.0f, unit::kUGM, code::kNO), flags, choices);
    odd.NextUnit();
    EXPECT_EQ(odd.GetEntry().unit, unit::kPPM);
}

TEST_F(ConcEntryEdit, TheDecimalPointMovesOverTheSameDigits) {
    gas::ConcEntryEditor ed(gas::GasConcEntry(1234.0f, unit::kPPB, code::kNO),
                            kShown | gas::concflags::kAutoDecimals, {});
    ASSERT_TRUE(ed.Automatic());
    const char* steps[] = {"123.4", "12.34", "1.234", "1234"};
    for (const char* want : steps) {
        ed.MoveDecimalPoint();
        EXPECT_EQ(ed.Digits(), want);
    }
    EXPECT_FLOAT_EQ(ed.GetEntry().ValueInUnit(unit::kPPB), 1234.0f);
}

TEST_F(ConcEntryEdit, TheSourceViewsOfferTheirGasesAndUnits) {
    const gas::ConcChoices perm = gas::PermeationChoices();
    EXPECT_EQ(perm.units, std::vector<int32_t>{unit::kNGM});
    EXPECT_EQ(perm.gases,
              (std::vector<int32_t>{code::kNone, code::kSO2, code::kH2S, code::kNO2, code::kNH3}));
    const gas::ConcChoices cyl = gas::CylinderChoices();
    ASSERT_GE(cyl.gases.size(), 5u);
    EXPECT_EQ(cyl.gases[4], code::kNO); // after NONE, SO2, H2S, N2O
    EXPECT_EQ(std::count(cyl.gases.begin(), cyl.gases.end(), code::kO3), 0);
    EXPECT_EQ(cyl.units.size(), 6u);
}

} // namespace

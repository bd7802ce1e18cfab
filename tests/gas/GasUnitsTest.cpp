// The gas model as loaded at boot: the unit and gas lists with their
// listing lines, every unit conversion both ways at the standard
// conditions, the guards against division by zero and overflow, and the
// gas record that replaces the resource defaults.
#include "GasFixture.h"

#include "framework/TextOutput.h"
#include "gas/EGasConc.h"
#include "gas/GasCodes.h"
#include "gas/Gases.h"
#include "settings/VariableIds.h"

#include <cmath>
#include <string>

namespace {

using gastest::GasFixture;
namespace unit = gas::unit;
namespace code = gas::code;

// Appends, since a listing may arrive in several writes, and reports the whole length as written.
struct Captured : framework::TextOutput {
    std::string text;
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        return length;
    }
};

class GasUnits : public GasFixture {};

// The density at 25 °C and 29.92 in-Hg, computed as the model does.
double Density(double molarMass) {
    // The factor turns inches of mercury into atmospheres, so 29.92 comes to almost exactly 1.
    const double atm = 29.92 * 0.033422459;
    // Ideal gas law with R in L·atm/(mol·K): a mole fills about 24.47 litres at 25 °C, so NO at
    // 30.0061 has about 1.2265 grams per litre.
    return atm / (0.082057 * (273.15 + 25.0)) * molarMass;
}

// Turns a mole fraction x of a gas of molar mass m into its mass fraction in the default diluent
// of 28.890188. For NO at x = 0.02 that is 0.6001 / 28.9125, about 0.02076 or 2.076 percent by
// weight.
double MassFraction(double x, double m) {
    return m * x / (m * x + 28.890188 * (1.0 - x));
}

TEST_F(GasUnits, ListsComeFromTheResourcesWithTheirListingLines) {
    ASSERT_NE(gas::UnitList(), nullptr);
    EXPECT_EQ(gas::UnitList()->Count(), 12);
    EXPECT_EQ(gas::GasList()->Count(), 19);
    Captured units, gases;
    gas::ListUnits(units, 512);
    gas::ListGases(gases, 512);
    EXPECT_TRUE(units.text.starts_with("GASUNITBEGIN\r\nGASUNIT \"FRAC\" 0x012b 4\r\n"));
    EXPECT_NE(units.text.find("GASUNIT \"PPB\" 0x00c8 0\r\n"), std::string::npos);
    EXPECT_TRUE(units.text.ends_with("GASUNIT \"NGM\" 0x00cd 1\r\nGASUNITEND\r\n"));
    EXPECT_NE(gases.text.find("GASNAME \"NO\" 0x0067 30.006100 1.000\r\n"), std::string::npos);
    // 64.063797 is what 64.0638 becomes when held in a float and printed with six decimals.
    EXPECT_NE(gases.text.find("GASNAME \"SO2\" 0x0066 64.063797 1.000\r\n"), std::string::npos);
    EXPECT_TRUE(gases.text.starts_with("GASNAMEBEGIN\r\nGASNAME \"NONE\" 0x00c7 28.890188"));
    EXPECT_TRUE(gases.text.ends_with("GASNAMEEND\r\n"));

    gas::EGasDesc* no = gas::FindGas(code::kNO);
    ASSERT_NE(no, nullptr);
    // Disabling adds a word to the listing line but replaces the short text entirely. The gas is
    // enabled again so that the normal short text can be checked.
    no->SetEnabled(false);
    EXPECT_EQ(no->Describe(1).Str(), "GASNAME \"NO\" 0x0067 30.006100 1.000 DISABLE");
    EXPECT_EQ(no->Describe(0).Str(), "DISABLED");
    no->SetEnabled(true);
    EXPECT_EQ(no->Describe(0).Str(), "GAS:NO MASS:30.006 GM");
    EXPECT_EQ(gas::FindUnit(unit::kPPM)->Describe(0).Str(), "PPM");
}

TEST_F(GasUnits, EveryUnitConvertsBothWaysAtTheStandardConditions) {
    struct Case {
        int unit;
        double perMoleFraction; // the unit's value of x, or 0 for the mass fractions
    };
    const double d = Density(30.0061);
    const Case cases[] = {
        {unit::kFRAC, 1.0},
        {unit::kPCT, 100.0},
        {unit::kPPT, 1000.0},
        {unit::kPPM, 1e6},
        {unit::kPPHM, 1e8},
        {unit::kPPB, 1e9},
        {unit::kNGM, 1e9},
        {unit::kGM3, d * 1e3},
        {unit::kMGM, d * 1e6},
        {unit::kUGM, d * 1e9},
        {unit::kWTPCT, 0.0},
        {unit::kPPMW, 0.0},
        {999, 1.0}, // not a unit: the identity
    };
    const gas::EGasDesc* no = gas::FindGas(code::kNO);
    ASSERT_NE(no, nullptr);
    for (double x : {400e-9, 0.02, 0.5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "unit " << c.unit << ", x " << x);
            double expected = x * c.perMoleFraction;
            // The mass fractions are not proportional to x, because the diluent's share changes
            // with it, so one factor per unit cannot describe them and the table holds 0.
            if (c.unit == unit::kWTPCT) expected = 100.0 * MassFraction(x, 30.0061);
            if (c.unit == unit::kPPMW) expected = 1e6 * MassFraction(x, 30.0061);
            const float shown = no->ToUnit(static_cast<float>(x), c.unit);
            // The tolerance is relative, as the expected values run from 4e-7 to above 1e8 and a
            // fixed one would be useless at one end.
            EXPECT_NEAR(shown, expected, std::fabs(expected) * 2e-5);
            EXPECT_NEAR(no->FromUnit(shown, c.unit), x, x * 2e-5);
            EXPECT_TRUE(std::isnan(no->ToUnit(NAN, c.unit)));
            EXPECT_TRUE(std::isnan(no->FromUnit(NAN, c.unit)));
        }
    }
    // 400 PPB of NO is 0.4 PPM and 400e-9 × density × 1e9 UGM.
    const gas::GasConcEntry e(400.0f, unit::kPPB, code::kNO);
    EXPECT_FLOAT_EQ(e.ValueInUnit(unit::kPPM), 0.4f);
    // 400 × 1.2265 is about 490.6.
    EXPECT_NEAR(e.ValueInUnit(unit::kUGM), 400.0 * Density(30.0061), 1e-2);
}

TEST_F(GasUnits, StandardConditionsAndDiluentFollowTheirVariables) {
    const gas::EGasDesc* no = gas::FindGas(code::kNO);
    const float at25 = no->ToUnit(1e-6f, unit::kUGM);
    SetFloat(settings::varid::kStdTemp, 0.0f);
    // The descriptor fetched before the change is used again, so the new temperature must reach
    // gases already loaded. Density goes with 1/T: 298.15 / 273.15 raises the result by about 9
    // percent.
    EXPECT_NEAR(no->ToUnit(1e-6f, unit::kUGM), at25 * 298.15f / 273.15f, at25 * 1e-5f);
    SetFloat(settings::varid::kGasMolWeight, 30.0061f);
    // With a diluent as heavy as NO itself, mass and mole fractions are equal, so 0.25 gives 25
    // percent.
    EXPECT_NEAR(no->ToUnit(0.25f, unit::kWTPCT), 25.0f, 1e-4f);
}

TEST_F(GasUnits, DivisionByZeroAndOverflowGiveNaNNeverAnInfinity) {
    gas::EGasDesc weightless("ZEROM", 150, 0.0f);
    weightless.SetStandardConditions(25.0f, 1.0f);
    gas::EGasDesc absolute("ABS", 151, 30.0f);
    absolute.SetStandardConditions(-273.15f, 1.0f);
    gas::EGasDesc huge("HUGE", 152, 3e38f);
    huge.SetStandardConditions(25.0f, 1.0f);
    struct Case {
        const gas::EGasDesc* gas;
        bool to; // ToUnit, else FromUnit
        float value;
        int unit;
    } cases[] = {
        {&weightless, false, 50.0f, unit::kUGM}, {&weightless, false, 5.0f, unit::kWTPCT},
        {&absolute, true, 1e-6f, unit::kUGM},    {&absolute, false, 5.0f, unit::kMGM},
        {&huge, true, 1.0f, unit::kUGM},         {&weightless, true, 3e38f, unit::kPPB},
    };
    for (const Case& c : cases) {
        const float v = c.to ? c.gas->ToUnit(c.value, c.unit) : c.gas->FromUnit(c.value, c.unit);
        EXPECT_FALSE(std::isinf(v)) << c.gas->PrimaryName().Str() << " " << c.unit;
        EXPECT_TRUE(std::isnan(v)) << c.gas->PrimaryName().Str() << " " << c.unit;
    }
}

TEST_F(GasUnits, HighConcentrationOptionSetsThePercentDecimals) {
    const gas::GasConcEntry pct(1.23456f, unit::kPCT, code::kSO2);
    const uint32_t flags =
        gas::concflags::kShowValue | gas::concflags::kShowUnit | gas::concflags::kUnitDecimals;
    // The entry stays the same and only the unit's own decimals change, which kUnitDecimals tells
    // the text to follow: three give 1.235, one gives 1.2.
    gas::ApplyUnitOptions(0);
    EXPECT_EQ(pct.Text(flags).Str(), "1.235 PCT");
    gas::ApplyUnitOptions(gas::kHighConcentrationOption);
    EXPECT_EQ(pct.Text(flags).Str(), "1.2 PCT");
}

TEST_F(GasUnits, AStoredGasListReplacesTheDefaultsAndAnEmptyOneDoesNot) {
    gas::FindGas(gas::code::kUser1)->SetMolarMass(50.0f);
    gas::FindGas(gas::code::kUser1)->SetFlowFactor(1.5f);
    ASSERT_EQ(gas::StoreGases(), 0);
    // Loads again from the same storage, now holding the record. The count stays at 19, so the
    // stored list takes the place of the defaults and is not added to them.
    gas::InitGases(gases_, &Fs());
    ASSERT_EQ(gas::GasList()->Count(), 19);
    EXPECT_FLOAT_EQ(gas::FindGas(gas::code::kUser1)->MolarMass(), 50.0f);
    EXPECT_FLOAT_EQ(gas::FindGas(gas::code::kUser1)->FlowFactor(), 1.5f);
    EXPECT_GT(gas::FindGas(gas::code::kUser1)->Density(), 0.0f); // recomputed on load

    // An empty list stores without error and overwrites the record with the edited gas. The next
    // load then falls back to the resource list, so the user gas has its default mass again and
    // not 50.
    gas::GasList()->ClearList();
    ASSERT_EQ(gas::StoreGases(), 0);
    gas::InitGases(gases_, &Fs());
    EXPECT_EQ(gas::GasList()->Count(), 19);
    EXPECT_FLOAT_EQ(gas::FindGas(gas::code::kUser1)->MolarMass(), 28.890188f);
}

} // namespace

// Limit-checked setters, the change recording and the change handlers.
#include "SettingsFixture.h"

#include "framework/AMXSemaphore.h"

#include <cmath>
#include <string>
#include <thread>

namespace settings::test {
namespace {

// Tries the setters of the numeric, warning-band, boolean, enumeration and string variables, then
// what a successful set sets off in the list. The tests look up a variable with the fixture's Var,
// set accepted and refused values, and read back what was kept. A refused set has to leave the
// variable as it was; an accepted one goes into the changed list and runs the attached handler.
// The fixture builds a new list for each test, so values, handlers and recorded changes don't
// carry over.
class Setters : public SettingsTest {};

TEST_F(Setters, NumericSetsStayInsideTheLimits) {
    auto& sample = Var<IntegerVariable>("O3_SAMPLE");  // 1 to 30
    auto& range = Var<FloatVariable>("O3_CONC_RANGE"); // 0.1 to 20000
    EXPECT_FALSE(sample.SetInt(31));
    EXPECT_FALSE(sample.SetInt(0));
    // The float step near 20000 is about 0.002, so 20000.1f really is a different number above the
    // limit.
    EXPECT_FALSE(range.SetFloat(20000.1f));
    // Ordered comparisons with NaN are false, so a check written as "below low or above high"
    // would let it through.
    EXPECT_FALSE(range.SetFloat(NAN));
    EXPECT_EQ(sample.Value(), 1);
    EXPECT_EQ(range.Value(), 500.0f);
    // Refused sets must not be recorded as changes or ask for a save.
    EXPECT_TRUE(List().ChangedList().empty());
    EXPECT_FALSE(List().SavePending());

    // The limits themselves are valid values: 30 is the top of one range and 0.1 the bottom of the
    // other.
    EXPECT_TRUE(sample.SetInt(30));
    EXPECT_TRUE(range.SetFloat(0.1f));
    EXPECT_EQ(sample.Value(), 30);
    EXPECT_TRUE(List().SavePending());
}

TEST_F(Setters, WarningBandStaysInsideTheLimitsAndInOrder) {
    auto& lamp = Var<FloatWarnVariable>("PHOTO_LAMP"); // 0 to 100, band 56 to 61
    EXPECT_FALSE(lamp.SetWarnHigh(120.0f));
    EXPECT_FALSE(lamp.SetWarnLow(62.0f));  // above the high level
    EXPECT_FALSE(lamp.SetWarnHigh(55.0f)); // below the low level
    // Both levels lie within 0 to 100, so it is their order alone that gets the pair refused.
    EXPECT_FALSE(lamp.SetWarnBand(70.0f, 65.0f));
    EXPECT_EQ(lamp.WarnLow(), 56.0f);
    EXPECT_EQ(lamp.WarnHigh(), 61.0f);

    EXPECT_TRUE(lamp.SetWarnLow(61.0f)); // an empty band is allowed
    // Moving both levels in one call matters here: with the band at 61 to 61, raising the low
    // level to 70 by itself would put it above the high one.
    EXPECT_TRUE(lamp.SetWarnBand(70.0f, 80.0f));
    EXPECT_EQ(lamp.WarnLow(), 70.0f);
    EXPECT_EQ(lamp.WarnHigh(), 80.0f);
}

TEST_F(Setters, BooleanAndEnumerationChoices) {
    auto& clear = Var<BooleanVariable>("SERVICE_CLEAR");
    EXPECT_TRUE(clear.SetBoolByText(framework::EString("on")));
    EXPECT_TRUE(clear.Value());
    EXPECT_FALSE(clear.SetBoolByText(framework::EString("YES")));
    EXPECT_TRUE(clear.Value());

    auto& baud = Var<EnumVariable>("BAUD_RATE");
    EXPECT_TRUE(baud.SelectPairByName(framework::EString("9600")));
    EXPECT_EQ(baud.SelectedId(), 20381);
    EXPECT_FALSE(baud.SelectPairByName(framework::EString("14400")));
    EXPECT_FALSE(baud.SelectPairById(1));
    EXPECT_EQ(baud.SelectedName(0).Str(), "9600");
    EXPECT_EQ(Var<EnumVariable>("TEST_CHAN_ID").Choices().Count(), 12);
    EXPECT_EQ(Var<EnumVariable>("TEST_CHAN_ID").LongestChoice(), 18); // REGULATOR PRESSURE
}

TEST_F(Setters, StringsKeepToLengthAndCharacterSet) {
    auto& serial = Var<StringVariable>("SERIAL_NUMBER");
    EXPECT_TRUE(serial.SetString(framework::EString('7', 100)));
    EXPECT_FALSE(serial.SetString(framework::EString('7', 101)));
    EXPECT_FALSE(serial.SetString(framework::EString("AB\"C")));
    EXPECT_FALSE(serial.SetString(framework::EString("AB\\C")));
    EXPECT_FALSE(serial.SetString(framework::EString("it's")));
    EXPECT_EQ(serial.Value().Str(), std::string(100, '7'));

    serial.SetOwnCharset(framework::EString("01"), 0);
    EXPECT_TRUE(serial.SetString(framework::EString("0110")));
    EXPECT_FALSE(serial.SetString(framework::EString("012")));
    serial.SetOwnCharset(framework::EString(), 0); // an empty set allows everything
    EXPECT_TRUE(serial.SetString(framework::EString("a\"b")));
}

TEST_F(Setters, HandlerRunsAfterTheChangeWithoutSVarHeld) {
    auto& dwell = Var<FloatVariable>("O3_DWELL");
    int calls = 0;
    // Starts as true so that the check below fails if the handler never runs.
    bool heldDuringCall = true;
    bool otherTaskCouldRead = false;
    ASSERT_EQ(List().AttachHandler(57332,
                                   [&] {
                                       ++calls;
                                       heldDuringCall = List().Semaphore().OwnedByCaller();
                                       // Another task must be able to take "SVar" while the handler
                                       // runs.
                                       std::thread reader(
                                           [&] { otherTaskCouldRead = dwell.Value() == 3.0f; });
                                       // The handler waits for the reader, so if the setter still
                                       // held "SVar" the test would hang here instead of failing.
                                       reader.join();
                                   }),
              &dwell);
    EXPECT_TRUE(dwell.SetFloat(3.0f));
    EXPECT_FALSE(dwell.SetFloat(31.0f)); // refused: no call
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(heldDuringCall);
    EXPECT_TRUE(otherTaskCouldRead);
    // An id that no variable has gives null, where a known id gives its variable.
    EXPECT_EQ(List().AttachHandler(1, [] {}), nullptr);
}

// A handler added later runs after the one set first; set again, only the
// new one runs.
TEST_F(Setters, AddedHandlersRunInTheirOrder) {
    auto& dwell = Var<FloatVariable>("O3_DWELL");
    std::string calls;
    dwell.AddChangeHandler([&] { calls += "a"; });
    dwell.AddChangeHandler([&] { calls += "b"; });
    EXPECT_TRUE(dwell.SetFloat(3.0f));
    EXPECT_EQ(calls, "ab");
    dwell.SetChangeHandler([&] { calls += "c"; });
    EXPECT_TRUE(dwell.SetFloat(4.0f));
    EXPECT_EQ(calls, "abc");
}

TEST_F(Setters, ChangedListHoldsEachVariableOnceInChangeOrder) {
    auto& dwell = Var<FloatVariable>("O3_DWELL");
    auto& id = Var<IntegerVariable>("MACHINE_ID");
    EXPECT_TRUE(dwell.SetFloat(3.0f));
    EXPECT_TRUE(id.SetInt(7));
    // A second change to the same variable neither adds an entry nor moves the first one, so dwell
    // stays ahead of id.
    EXPECT_TRUE(dwell.SetFloat(4.0f));
    const std::vector<SetupVariable*> changed = List().ChangedList();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0], &dwell);
    EXPECT_EQ(changed[1], &id);
}

} // namespace
} // namespace settings::test

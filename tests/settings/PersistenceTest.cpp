// The values record: the 2 s save, its layout, and loading sound and
// damaged records.
#include "SettingsFixture.h"
#include "ids/SetupVariables.h"

#include "framework/MemoryArchive.h"
#include "platform/Clock.h"
#include "platform/WaitCondition.h"

#include <cstring>
#include <mutex>

namespace settings::test {
namespace {

// Counts saves and notes the instrument time of each.
class SaveCounter {
public:
    explicit SaveCounter(SetupVariableList& list) {
        // The time is noted and the entry added under the mutex before the wait is notified, so a
        // woken waiter finds the save already counted.
        list.SetSaveObserver([this](bool ok) {
            std::lock_guard<std::mutex> lock(mutex_);
            saves_.push_back({platform::MonotonicMs(), ok});
            cv_.NotifyAll();
        });
    }
    // Waits until `n` saves have run, moving the manual clock; false after
    // `limitMs` instrument milliseconds.
    bool WaitFor(size_t n, uint64_t limitMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition asks for at least n in total since the counter was made. Saves that ran
        // before this call count too, so a second wait has to ask for 2, not for 1 more.
        return cv_.WaitForMs(lock, limitMs, [&] { return saves_.size() >= n; });
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return saves_.size();
    }
    uint64_t TimeOf(size_t i) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Throws if save i has not run, so wait for it first.
        return saves_.at(i).first;
    }

private:
    std::mutex mutex_;
    platform::WaitCondition cv_;
    std::vector<std::pair<uint64_t, bool>> saves_;
};

class Persistence : public SettingsTest {
protected:
    // The manual clock has to be in place before the base SetUp starts the variables, so that the
    // save delay is measured on it from the start. TearDown goes the other way and resets the
    // clock only after the settings have stopped.
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
        SettingsTest::SetUp();
    }
    void TearDown() override {
        SettingsTest::TearDown();
        platform::ResetClockForTests();
    }
};

// Low byte first, as the record stores it: 23151 is 0x5A6F and becomes 6F 5A.
void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Writes the float's bit pattern, low half first: 7.0 is 0x40E00000 and becomes 00 00 E0 40. The
// memcpy reads the bits without breaking the aliasing rules.
void PutF32(std::vector<uint8_t>& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU16(b, static_cast<uint16_t>(v));
    PutU16(b, static_cast<uint16_t>(v >> 16));
}
// One entry is size, id, value. The size counts itself and the id, so a float gives 2 + 2 + 4 = 8.
void PutFloatRecord(std::vector<uint8_t>& b, uint16_t id, float f) {
    PutU16(b, 8);
    PutU16(b, id);
    PutF32(b, f);
}
// Four bytes, the number of entries and a zero word. The count must match the entries that a test
// appends.
std::vector<uint8_t> Header(uint16_t count) {
    std::vector<uint8_t> b;
    PutU16(b, count);
    PutU16(b, 0);
    return b;
}

constexpr uint16_t kDwell = ids::var::kO3Dwell;         // 0.1 to 30, default 2.5
constexpr uint16_t kConcRange = ids::var::kO3ConcRange; // default 500

TEST_F(Persistence, TwoChangesWithinTheDelayAreSavedOnceAfterTheSecond) {
    SaveCounter saves(List());
    auto& dwell = Var<FloatVariable>("O3_DWELL");
    ASSERT_TRUE(dwell.SetFloat(3.0f));
    // Half the delay passes before the second change, so a timer that was not restarted would fire
    // 1000 ms after that change.
    platform::SleepMs(1000);
    ASSERT_TRUE(dwell.SetFloat(4.0f));
    const uint64_t second = platform::MonotonicMs();
    ASSERT_TRUE(saves.WaitFor(1, 10000));
    // With the first change at time T, the second is at T + 1000 and the save at T + 3000. Each
    // change starts the 2 s anew.
    EXPECT_EQ(saves.TimeOf(0), second + 2000);
    // 3000 ms is longer than the delay, so a save still pending from the first change would show
    // up here.
    platform::SleepMs(3000);
    EXPECT_EQ(saves.Count(), 1u);
    EXPECT_EQ(store->WriteCount(), 1);

    Restart();
    EXPECT_EQ(Var<FloatVariable>("O3_DWELL").Value(), 4.0f);
}

TEST_F(Persistence, RefusedSetStartsNoSave) {
    SaveCounter saves(List());
    EXPECT_FALSE(Var<IntegerVariable>("O3_SAMPLE").SetInt(31));
    // The limit for O3_SAMPLE is 30, so 31 is refused. Waiting past the 2 s delay shows that no
    // save was even scheduled.
    platform::SleepMs(3000);
    EXPECT_EQ(saves.Count(), 0u);
    EXPECT_FALSE(store->HasRecord());
}

TEST_F(Persistence, RecordLayoutAndRoundTripOfEveryClass) {
    ASSERT_TRUE(Var<BooleanVariable>("LATCH_WARNINGS").SetBoolByText(framework::EString("ON")));
    ASSERT_TRUE(Var<IntegerVariable>("MACHINE_ID").SetInt(1234));
    ASSERT_TRUE(Var<FloatVariable>("O3_DWELL").SetFloat(3.5f));
    ASSERT_TRUE(Var<FloatWarnVariable>("PHOTO_LAMP").SetWarnBand(55.0f, 62.0f));
    ASSERT_TRUE(Var<EnumVariable>("BAUD_RATE").SelectPairByName(framework::EString("9600")));
    ASSERT_TRUE(Var<StringVariable>("COMMAND_PROMPT").SetString(framework::EString("N480>")));
    // Saves at once, without waiting for the delay, so all six changes land in one record.
    ASSERT_TRUE(List().SaveValues());

    // The entries are expected in the order in which the variables were set above; a changed order
    // there needs the same change here.
    std::vector<uint8_t> expected = Header(6);
    for (uint8_t b : {6, 0, 0x03, 0xCB, 1, 0})
        expected.push_back(b); // LATCH_WARNINGS 51971
    PutU16(expected, 8);
    PutU16(expected, 23151);
    // 1234 is 0x04D2, stored in four bytes with the lowest first.
    for (uint8_t b : {0xD2, 0x04, 0, 0})
        expected.push_back(b);
    PutFloatRecord(expected, kDwell, 3.5f);
    // 16 is the 4 bytes of size and id and three floats: the value, the low warning and the high
    // one. Only the band was set, yet the 58.0 in force is written with it.
    PutU16(expected, 16);
    PutU16(expected, 14098);
    PutF32(expected, 58.0f);
    PutF32(expected, 55.0f);
    PutF32(expected, 62.0f);
    PutU16(expected, 6);
    PutU16(expected, 36296);
    // An enumeration saves the id of its choice, not the text "9600", so a renamed choice would
    // still load.
    PutU16(expected, 20381);
    PutU16(expected, 10); // stored string of 5 characters + 4
    PutU16(expected, 23811);
    // The string is stored with a length byte in front and no closing NUL: 4 + 1 + 5 gives the
    // size of 10.
    expected.push_back(5);
    for (char c : std::string("N480>"))
        expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(store->Bytes(), expected);

    Restart();
    EXPECT_TRUE(Var<BooleanVariable>("LATCH_WARNINGS").Value());
    EXPECT_EQ(Var<IntegerVariable>("MACHINE_ID").Value(), 1234);
    EXPECT_EQ(Var<FloatVariable>("O3_DWELL").Value(), 3.5f);
    EXPECT_EQ(Var<FloatWarnVariable>("PHOTO_LAMP").WarnLow(), 55.0f);
    EXPECT_EQ(Var<FloatWarnVariable>("PHOTO_LAMP").WarnHigh(), 62.0f);
    EXPECT_EQ(Var<EnumVariable>("BAUD_RATE").SelectedId(), 20381);
    EXPECT_EQ(Var<StringVariable>("COMMAND_PROMPT").Value().Str(), "N480>");
    // Every loaded variable stays in the changed list and is saved again.
    EXPECT_EQ(List().ChangedList().size(), 6u);
}

// Loads a record into a fresh list and reports the two float values.
struct Loaded {
    float dwell;
    float range;
};

class DamagedRecords : public Persistence {
protected:
    Loaded Load(std::vector<uint8_t> bytes) {
        // The bytes must be in place before Start, which reads them into the new list. Dropping
        // the old list first means that each call starts from defaults, so a test may load several
        // records in turn.
        record = std::move(bytes);
        variables_.Reset();
        Start();
        return {Var<FloatVariable>("O3_DWELL").Value(),
                Var<FloatVariable>("O3_CONC_RANGE").Value()};
    }
};

TEST_F(DamagedRecords, UnknownVariableIsSkippedByItsSize) {
    std::vector<uint8_t> b = Header(3);
    PutFloatRecord(b, kDwell, 7.0f);
    // The size of 10 covers 4 bytes of heading and the six filler bytes. It is all the loader has
    // to find the next entry, and 800 shows that it landed there.
    PutU16(b, 10); // a variable the database no longer holds
    PutU16(b, 999);
    for (int i = 0; i < 6; ++i)
        b.push_back(0xEE);
    PutFloatRecord(b, kConcRange, 800.0f);
    const Loaded v = Load(b);
    EXPECT_EQ(v.dwell, 7.0f);
    EXPECT_EQ(v.range, 800.0f);
}

TEST_F(DamagedRecords, SizeThatDoesNotFitTheVariableIsSkipped) {
    std::vector<uint8_t> b = Header(2);
    // The size is honest about the bytes that follow, so only this entry is lost. Dwell keeps its
    // default of 2.5 and the entry after it is still read.
    PutU16(b, 12); // O3_DWELL with 8 value bytes instead of 4
    PutU16(b, kDwell);
    PutF32(b, 7.0f);
    PutF32(b, 9.0f);
    PutFloatRecord(b, kConcRange, 800.0f);
    const Loaded v = Load(b);
    EXPECT_EQ(v.dwell, 2.5f);
    EXPECT_EQ(v.range, 800.0f);
}

TEST_F(DamagedRecords, ImpossibleSizesEndTheLoadKeepingWhatWasRead) {
    // A good entry, one with the given size, then another good one. If the loader got past the bad
    // size, range would be 800 or 900; the default of 500 shows that it stopped.
    const auto firstThen = [](uint16_t size) {
        std::vector<uint8_t> b = Header(3);
        PutFloatRecord(b, kDwell, 7.0f);
        PutU16(b, size);
        PutU16(b, kConcRange);
        PutF32(b, 800.0f);
        PutFloatRecord(b, kConcRange, 900.0f);
        return b;
    };
    // 0 and 3 are smaller than the 4 bytes of size and id, and a step of 0 would never move on.
    // 2000 points far beyond the 28 bytes of the record.
    for (uint16_t size : {0, 3, 2000}) {
        const Loaded v = Load(firstThen(size));
        EXPECT_EQ(v.dwell, 7.0f) << size;
        EXPECT_EQ(v.range, 500.0f) << size;
    }

    std::vector<uint8_t> cut = Header(2);
    PutFloatRecord(cut, kDwell, 7.0f);
    PutFloatRecord(cut, kConcRange, 800.0f);
    // The second entry still says 8 bytes but only 6 are left. It must not be taken in part.
    cut.resize(cut.size() - 2);
    const Loaded v = Load(cut);
    EXPECT_EQ(v.dwell, 7.0f);
    EXPECT_EQ(v.range, 500.0f);

    EXPECT_EQ(Load({0x05}).dwell, 2.5f); // not even a header
}

TEST_F(DamagedRecords, ValuesOutsideTheLimitsKeepTheDefault) {
    std::vector<uint8_t> b = Header(4);
    PutFloatRecord(b, kDwell, 31.0f); // above 30
    PutU16(b, 16);                    // PHOTO_LAMP with its band upside down
    PutU16(b, 14098);
    PutF32(b, 58.0f);
    PutF32(b, 61.0f);
    PutF32(b, 56.0f);
    PutU16(b, 6); // BAUD_RATE with a choice that no longer exists
    PutU16(b, 36296);
    PutU16(b, 4242);
    // A good entry behind the refused ones: a bad value costs only its own entry and does not end
    // the load as a bad size does.
    PutFloatRecord(b, kConcRange, 800.0f);
    const Loaded v = Load(b);
    EXPECT_EQ(v.dwell, 2.5f);
    EXPECT_EQ(v.range, 800.0f);
    EXPECT_EQ(Var<FloatWarnVariable>("PHOTO_LAMP").WarnLow(), 56.0f);
    EXPECT_EQ(Var<EnumVariable>("BAUD_RATE").SelectedName(0).Str(), "300"); // first choice
    // Only the values taken are kept for the next save.
    EXPECT_EQ(List().ChangedList().size(), 2u);
}

TEST_F(Persistence, FailedSaveKeepsTheChangesForTheNextOne) {
    SaveCounter saves(List());
    store->SetFailWrites(true);
    ASSERT_TRUE(Var<FloatVariable>("O3_DWELL").SetFloat(3.0f));
    // The observer is called for a failed save too, so the wait ends although nothing was written.
    ASSERT_TRUE(saves.WaitFor(1, 10000));
    EXPECT_FALSE(store->HasRecord());
    store->SetFailWrites(false);
    // A change to another variable sets off the next save. That save has to carry O3_DWELL as
    // well, which was not set again: a failed write must leave its changes in the list.
    ASSERT_TRUE(Var<IntegerVariable>("MACHINE_ID").SetInt(5));
    ASSERT_TRUE(saves.WaitFor(2, 10000));
    Restart();
    EXPECT_EQ(Var<FloatVariable>("O3_DWELL").Value(), 3.0f);
    EXPECT_EQ(Var<IntegerVariable>("MACHINE_ID").Value(), 5);
}

} // namespace
} // namespace settings::test

// The front panel's remembered actions: their record reads back what was
// stored and ignores damaged, foreign and out-of-range images; GEN's kinds
// each edit a copy of their remembered action, submit it and remember it,
// and a cancelled edit submits nothing.
#include "ActionsFixture.h"
#include "RememberedFuzzEntry.h"

#include "tests/support/ResourceSources.h"

#include "actions/ActionEditors.h"
#include "actions/GenAction.h"
#include "actions/InstrumentPlant.h"
#include "actions/OtherActions.h"
#include "actions/RememberedActions.h"
#include "framework/Crc16.h"
#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "gas/GasSourceList.h"
#include "gas/GasSources.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "storage/StorageModule.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace actions;

// Concentrations are held as fractions with their unit beside them: 400 ppb becomes 4e-7 with
// kPPB.
GasEntry Ppb(float ppb, int32_t gas) {
    return GasEntry{ppb * 1e-9f, unitcode::kPPB, gas};
}

// Fill() gives a known set of actions, and Image() turns a whole set into its stored bytes, so
// that one comparison covers every field the record keeps.
class Remembered : public actionstest::ActionsTest {
protected:
    // Values that differ from every default.
    void Fill(RememberedActions& r) {
        r.Remember(GenAction(origin::kLocal, Ppb(400.0f, gascode::kNO), 5.0f));
        r.Remember(
            GptAction(origin::kLocal, Ppb(450.0f, gascode::kNO), Ppb(200.0f, gascode::kO3), 4.0f));
        r.Remember(
            ManualAction(origin::kLocal, gascode::kNO, 0.05f, 4.95f, o3mode::kConst, 800.0f));
        r.Remember(ExecSeqAction(origin::kLocal, framework::EString("ZERO SPAN")));
    }
    static std::string Image(RememberedActions& r) {
        framework::MemoryArchive out;
        r.StoreTo(out);
        return std::string(out.Bytes().begin(), out.Bytes().end());
    }
};

TEST_F(Remembered, TheRecordReadsBackWhatWasStoredUnderItsKey) {
    storage::FileSystem& fs = *storage::FileSystemInstance();
    RememberedActions stored;
    Fill(stored);
    stored.OpenRecord(fs, GasListChecksum());
    ASSERT_TRUE(stored.Store());

    // A second object reads the record, so the values can only have come from the file system and
    // not from memory.
    RememberedActions loaded;
    loaded.OpenRecord(fs, GasListChecksum());
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(Image(loaded), Image(stored));
    EXPECT_EQ(loaded.Manual()->DiluentFlow(), 4.95f);
    EXPECT_EQ(loaded.Titration()->Ozone().first.gas, gascode::kO3);
    EXPECT_EQ(loaded.SequenceRun()->SequenceName().Str(), "ZERO SPAN");

    // The key: the class checksum of GENERATE, GPT, MANUAL, EXECSEQ, XOR 1,
    // XOR the gas list's IDs.
    const uint8_t ids[] = {0x32, 0x7D, 0x2B, 0x3C, 0xB7, 0x29, 0xDC, 0x50};
    // The CRC is worked out here from literal bytes and not taken from the class. A change to the
    // key would make records already stored unreadable, and it fails at this point.
    const uint16_t key =
        static_cast<uint16_t>((framework::Crc16::Of(ids, sizeof ids) ^ 1) ^ GasListChecksum());
    EXPECT_EQ(stored.RecordKey(GasListChecksum()), key);

    // A record written for another gas list is not read.
    RememberedActions other;
    // Flipping one bit is enough to give a different key, whatever the gas list's checksum is.
    other.OpenRecord(fs, static_cast<uint16_t>(GasListChecksum() ^ 0x0100));
    EXPECT_FALSE(other.Load());
    // Image() takes a non-const reference, which a temporary cannot bind to; the dereferenced
    // unique_ptr gives an lvalue that lives until the comparison is done.
    EXPECT_EQ(Image(other), Image(*std::make_unique<RememberedActions>()));
}

// Each damaged image leaves every remembered action as it was.
TEST_F(Remembered, ADamagedOrForeignImageChangesNothing) {
    RememberedActions source;
    Fill(source);
    const std::string good = Image(source);
    // Offsets in the image: list id, count, GENERATE at 4 (its target from
    // 6: count, value, unit, gas; its flow at 16), GPT at 20 (ozone from
    // 36), MANUAL at 46 (gas 48, flows 50 and 54, mode 58, value 60),
    // EXECSEQ at 64 (name length 66).
    auto poke16 = [](std::string s, size_t at, uint16_t v) {
        std::memcpy(&s[at], &v, 2);
        return s;
    };
    auto pokeF = [](std::string s, size_t at, float v) {
        std::memcpy(&s[at], &v, 4);
        return s;
    };
    // Guards the offsets used below: 64 bytes up to EXECSEQ, 2 for its class ID and 1 for the name
    // length make 67, and the 9 characters of the name bring the image to 76. A change of layout
    // stops the test here instead of damaging the wrong fields.
    ASSERT_EQ(good.size(), 67u + std::strlen("ZERO SPAN"));
    // Each row breaks one thing and leaves the rest valid. In the last row "ZERO\rSPAN" has 9
    // characters like the name it replaces, so the length byte still fits and only the control
    // character is wrong.
    const struct {
        const char* why;
        std::string image;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 3)},
        {"empty", std::string()},
        {"another list class", poke16(good, 0, 48041)},
        {"three members", poke16(good, 2, 3)},
        {"a foreign member first", poke16(good, 4, classid::kPurge)},
        {"two targets", poke16(good, 6, 2)},
        {"an unknown gas", poke16(good, 14, 9999)},
        {"a NaN flow", pokeF(good, 16, NAN)},
        {"titration ozone not O3", poke16(good, 44, gascode::kNO)},
        {"a negative diluent flow", pokeF(good, 54, -1.0f)},
        {"an unknown ozone mode", poke16(good, 58, 600)},
        {"an infinite set point", pokeF(good, 60, INFINITY)},
        {"an empty sequence name", good.substr(0, 66) + std::string(1, '\0')},
        {"a control character in the name", good.substr(0, 67) + "ZERO\rSPAN"},
    };
    for (const auto& c : cases) {
        RememberedActions r;
        Fill(r);
        // Taken before the load, so that a refused image which had already changed a member would
        // show as a difference.
        const std::string before = Image(r);
        framework::MemoryArchive in(std::vector<uint8_t>(c.image.begin(), c.image.end()));
        EXPECT_FALSE(r.LoadFrom(in)) << c.why;
        EXPECT_EQ(Image(r), before) << c.why;
    }
    // The undamaged image loads into a fresh object, which shows that the refusals above come from
    // the damage and not from the way the images are built.
    RememberedActions r;
    framework::MemoryArchive in(std::vector<uint8_t>(good.begin(), good.end()));
    EXPECT_TRUE(r.LoadFrom(in));
    EXPECT_EQ(Image(r), good);
}

// The fuzz target's body on junk, on the sample and on every cut of it.
TEST_F(Remembered, TheFuzzEntryTakesJunkAndEveryCutOfTheSample) {
    const std::vector<uint8_t> good = chstfuzz::SampleRememberedRecord();
    RememberedActions r;
    framework::MemoryArchive whole(good);
    EXPECT_TRUE(r.LoadFrom(whole));
    // The bounds take in both ends: n = 0 is an empty record and n = good.size() the whole one.
    for (size_t n = 0; n <= good.size(); ++n)
        chstfuzz::FuzzRememberedRecord(good.data(), n);
    std::vector<uint8_t> junk(200);
    // A fixed pattern, so a failure repeats: 11, 48, 85 and so on. As 37 is odd, no value comes
    // twice within the 200 bytes.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<uint8_t>(i * 37 + 11);
    chstfuzz::FuzzRememberedRecord(junk.data(), junk.size());
}

// The GEN kinds on a keyboard: the test waits for each line and presses.
class GenKinds : public Remembered {
protected:
    framework::ModuleOwner<frontpanel::keyboard::KeyboardModule> keyboard_{
        frontpanel::keyboard::KeyboardSlot()};
    void SetUp() override {
        Remembered::SetUp();
        kb = &frontpanel::keyboard::InitKeyboardDriver(keyboard_, &window);
        // Static, so the section is built once and reused by the later tests of this fixture.
        static const std::vector<uint8_t> menus = testsupport::BuiltSection("keyboard_menus.txt");
        framework::MemoryArchive archive(menus);
        ASSERT_TRUE(frontpanel::keyboard::InitKeyboardMenus(archive));
        // A total flow of -1 stands for no flow of its own: the editor then offers the target flow
        // setting, which is why the first test below sees 3.000.
        memory.Remember(
            GptAction(origin::kLocal, Ppb(400.0f, gascode::kNO), Ppb(200.0f, gascode::kO3), -1.0f));
    }
    void TearDown() override {
        // The kernel is stopped first because a failed test can leave the editor thread waiting
        // for a key, and the wait below has no time limit.
        framework::kernel::StopKernel(0);
        // The editor thread uses the window, the keyboard and the action module, so it has to end
        // before they are taken down. The future is not valid if Start() was never called or
        // Finish() has already taken the result, and waiting on it then would be undefined.
        if (result.valid()) result.wait();
        frontpanel::keyboard::ShutdownKeyboard(keyboard_);
        Remembered::TearDown();
    }
    // The screen is 2 rows of 40 characters read as one string; this is the top row from column 12
    // to its end.
    std::string Line() const {
        return window.ScreenText(frontpanel::EANSIDisplayWindow::kCharacters).Str().substr(12, 28);
    }
    std::string Label(int key) const {
        // The bottom row starts at 40 and holds eight labels of 5 characters: key 1 has positions
        // 45 to 49.
        std::string l = window.ScreenText(frontpanel::EANSIDisplayWindow::kCharacters)
                            .Str()
                            .substr(40 + key * 5, 5);
        // A blank label works as well: npos erases everything here, and npos + 1 is 0 in the next
        // step.
        l.erase(0, l.find_first_not_of(' '));
        return l.erase(l.find_last_not_of(' ') + 1);
    }
    // The editor draws on another thread, so the text is polled until it starts with `text`. The
    // deadline uses the steady clock because the platform clock is in manual mode under this
    // fixture.
    template <typename Read> void PressWhen(Read read, const std::string& text, int key) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (read().rfind(text, 0) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        // Read again for the assertion, so that after a timeout the failure message shows what the
        // screen really held.
        ASSERT_EQ(read().substr(0, text.size()), text);
        ASSERT_TRUE(kb->keyPressed(key)) << key;
    }
    void PressAt(const std::string& line, int key) {
        PressWhen([this] { return Line(); }, line, key);
    }
    // The choice blocks until keys arrive, so it gets a thread of its own while the test presses
    // them. Call Finish() before the next Start(): assigning over the future of an unfinished
    // std::async run waits for that run to end.
    void Start(uint16_t code) {
        result = std::async(std::launch::async,
                            [this, code] { return RunGenerateChoice(M(), memory, code); });
    }
    // A run that is still going after 5 seconds gives false and leaves the future valid, so
    // TearDown can wait for it. Otherwise the result is the editor's own, which is false for a
    // cancelled edit.
    bool Finish() {
        if (result.wait_for(5s) != std::future_status::ready) return false;
        return result.get();
    }
    void SetOptions(int32_t options) {
        auto* v =
            settings::Variables()->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->SetInt(options));
    }

    // Line() and Label() count on these 2 rows of 40 columns.
    frontpanel::EANSIDisplayWindow window{2, 40, 10};
    frontpanel::keyboard::KeyboardDriver* kb = nullptr;
    RememberedActions memory;
    // Declared last and so destroyed first: the future of a std::async run waits for its thread,
    // which still uses `memory` and `window`.
    std::future<bool> result;
};

TEST_F(GenKinds, EachKindEditsItsRememberedActionAndSubmitsIt) {
    SetFloat(settings::varid::kTargetFlow, 3.0f);
    // The prompts are matched by their beginnings, in the order the editor shows them. GPT, GPTZ
    // and GPTPS share one remembered titration, so the GPTZ row expects the class kGpt in it
    // afterwards.
    const struct {
        uint16_t code;
        std::vector<std::string> lines; // each accepted with ENTR
        const char* announced;
        std::function<bool(RememberedActions&)> remembered;
    } kinds[] = {
        {200,
         {"GENERATE:ZERO", "TOTAL FLOW:3.000"},
         "GENERATE ZERO,3.000 LPM",
         [](RememberedActions& r) { return r.Generation()->TotalFlow() == 3.0f; }},
        {201,
         {"CAL GAS TYPE:ZERO", "CAL GAS FLOW:0", "DILUENT FLOW:0"},
         "MANUAL",
         [](RememberedActions& r) { return r.Manual()->Gas() == gascode::kZero; }},
        {203,
         {"GPT:400", "GPT:200", "TOTAL FLOW:3.000"},
         "GPT 400",
         [](RememberedActions& r) { return r.Titration()->TotalFlow() == 3.0f; }},
        {48410,
         {"GPTZ:400", "GPTZ:200 PPB O3 DURING GPT", "TOTAL FLOW:3.000"},
         "GPTZ 400",
         [](RememberedActions& r) { return r.Titration()->ClassId() == classid::kGpt; }},
        {204,
         {"GPTPS:400", "GPTPS:200", "TOTAL FLOW:3.000"},
         "GPTPS 400",
         [](RememberedActions& r) { return r.Titration()->Ozone().first.gas == gascode::kO3; }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.code);
        // Each round starts from the same memory: without this, the GPTZ round would find the flow
        // of 3.0 that the GPT round had remembered.
        memory.Remember(GenAction());
        memory.Remember(
            GptAction(origin::kLocal, Ppb(400.0f, gascode::kNO), Ppb(200.0f, gascode::kO3), -1.0f));
        Start(k.code);
        for (const std::string& line : k.lines)
            PressAt(line, 6);
        // Waiting for the editor to end comes before RunQueue(), since the action is submitted on
        // the editor's thread and the queue might still be empty.
        ASSERT_TRUE(Finish());
        EXPECT_EQ(RunQueue(), 1);
        const std::vector<std::string> a = Announced();
        ASSERT_EQ(a.size(), 1u);
        // rfind at position 0 tests the beginning only, so the rows need not spell out the whole
        // announcement.
        EXPECT_EQ(a[0].rfind(k.announced, 0), 0u) << a[0];
        EXPECT_TRUE(k.remembered(memory));
    }
}

TEST_F(GenKinds, CancellingSubmitsNothingAndPurgeNeedsNoEdit) {
    const std::string before = Image(memory);
    Start(200);
    PressAt("GENERATE:ZERO", 7);
    EXPECT_FALSE(Finish());
    // Here the gas type is accepted before the flow prompt is cancelled. The image check below
    // proves that an edit abandoned halfway does not reach the remembered action either.
    Start(201);
    PressAt("CAL GAS TYPE:ZERO", 6);
    PressAt("CAL GAS FLOW:", 7);
    EXPECT_FALSE(Finish());
    EXPECT_EQ(RunQueue(), 0);
    EXPECT_EQ(Image(memory), before);

    SetOptions(0x80); // the dual output: still no selection before PURGE
    // No key is pressed for this code, so a prompt of any kind would make Finish() time out.
    Start(202);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(RunQueue(), 1);
    EXPECT_EQ(Announced(), std::vector<std::string>{"PURGE"});
}

// With the dual output the operator picks the output first; it is
// submitted before the action, and dropped with a cancelled action.
TEST_F(GenKinds, TheOutputSelectionPrecedesTheAction) {
    SetOptions(0x80);
    // The output is offered on a key label and not in the text line, so this waits for key 1 to
    // read "B".
    auto label = [this] { return Label(1); };
    Start(200);
    PressWhen(label, "B", 1);
    PressAt("SELECT OUTPUT:B", 6);
    PressAt("GENERATE:ZERO", 7);
    EXPECT_FALSE(Finish());
    EXPECT_EQ(RunQueue(), 0);
    // The picked output B went with the cancelled action, so output A is still selected.
    EXPECT_EQ(M().SelectedOutput(), kOutputA);

    Start(200);
    PressWhen(label, "B", 1);
    PressAt("SELECT OUTPUT:B", 6);
    PressAt("GENERATE:ZERO", 6);
    PressAt("TOTAL FLOW:", 6);
    ASSERT_TRUE(Finish());
    // Two entries are queued, the output selection and the generation. The generation is the
    // current action at the end, as it ran second.
    EXPECT_EQ(RunQueue(), 2);
    EXPECT_EQ(M().SelectedOutput(), kOutputB);
    EXPECT_EQ(M().CurrentClassId(), classid::kGenerate);
}

} // namespace

namespace {

// Key 4: "ACT>" while the current generation comes from a cylinder of two
// gases (pressing it steps the shown gas), "SEQ" once a sequence exists,
// blank otherwise.
TEST_F(GenKinds, KeyFourStepsTheGasesOfTheCylinderOrOffersTheSequences) {
    // PORT1 holds 50 ppm NO together with 20 ppm NO2, so there is a second gas for the key to step
    // to.
    gas::EGasConc two(50.0f, unitcode::kPPM, gascode::kNO);
    ASSERT_TRUE(two.Add(gas::GasConcEntry(20.0f, unitcode::kPPM, gascode::kNO2)));
    gas::Sources()->Find(gas::kPort1)->SetConc(two);

    EXPECT_EQ(FourthKeyLabel(M()).Str(), "");
    ASSERT_TRUE(Command("GENERATE 400 PPB NO 5.0"));
    EXPECT_EQ(FourthKeyLabel(M()).Str(), "ACT>");
    const uint32_t actual = 0x8000;
    // The search is for "NO2" because "NO" is part of it and would be found both before and after
    // the step.
    EXPECT_EQ(M().CurrentValueText(valuekind::kGas, actual).Str().find("NO2"), std::string::npos);
    RunFourthKey();
    EXPECT_NE(M().CurrentValueText(valuekind::kGas, actual).Str().find("NO2"), std::string::npos);

    // PORT1 still holds its two gases, but zero air does not come from it, so the label goes blank
    // again. That leaves the uploaded sequence below as the only reason for "SEQ".
    ASSERT_TRUE(Command("GENERATE ZERO 5.0"));
    EXPECT_EQ(FourthKeyLabel(M()).Str(), "");
    EXPECT_EQ(Upload({"SEQBEGIN", "NAME \"S\"", "STEPBEGIN", "PURGE", "STEPEND", "SEQEND"}),
              "New sequence configuration stored.\r\n");
    EXPECT_EQ(FourthKeyLabel(M()).Str(), "SEQ");
}

} // namespace

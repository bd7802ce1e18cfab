/*
 * Checks the object layer from its small helpers (class registry, checksums, linear scale, integer
 * translator) up to named objects in lists, with their index, archive form and iterators. The
 * helper tests build their own objects, while the ObjectModel tests run between an initialisation
 * and a shutdown of the shared framework. That setup registers Item, which lets a list read from
 * an archive create its members from their class ids. Objects taken out of a list belong to the
 * test, which deletes them.
 */
#include "framework/ClassRegistry.h"
#include "framework/Crc16.h"
#include "framework/DoubleListIterator.h"
#include "framework/EIntegerTranslator.h"
#include "framework/LinearScale.h"
#include "framework/MemoryArchive.h"
#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "framework/TextOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A list member with a selectable level. Both constructors set the class id, because the archive
// stores it for each member and the class checksum is computed from it.
class Item : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 1111;
    // Needed by MakeObject, which creates an Item without arguments before its contents are read
    // from an archive.
    Item() { SetClassId(kClassId); }
    Item(const char* name, uint16_t id, int level = 100)
        : framework::NamedObject(name, id), level_(level) {
        SetClassId(kClassId);
    }
    // Iterators compare this with their limit: the default limit lets 100 through but not 101.
    int Level() const override { return level_; }

private:
    int level_ = 100;
};

class CaptureOutput : public framework::TextOutput {
public:
    // Goes by the length, so data needs no terminator, and reports everything as written.
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        return length;
    }
    std::string text;
};

class ObjectModel : public ::testing::Test {
protected:
    // Item is registered after the initialisation and again for each test, since TearDown shuts
    // the framework down.
    void SetUp() override {
        framework::InitObjectFramework(97);
        framework::RegisterClass(Item::kClassId, "Item", &framework::MakeObject<Item>);
    }
    void TearDown() override { framework::ShutdownObjectFramework(); }

    // Ids count up from 1 in the order of the names, and the lookups in the tests depend on that.
    // The items are allocated here and handed to the list.
    static void Fill(framework::NamedObjectList& list, std::initializer_list<const char*> names) {
        uint16_t id = 1;
        for (const char* n : names)
            list.Append(new Item(n, id++));
    }
};

// A class id can be registered once; a repeat returns false and leaves the first entry in place. A
// different id with the same home slot must be stored elsewhere and still be found under its own
// name.
TEST(ClassRegistryTest, FirstRegistrationWinsAndCollisionsAreProbed) {
    framework::ClassRegistry reg(97);
    auto a = []() -> framework::RootObject* { return new framework::NamedObject("A", 1); };
    auto b = []() -> framework::RootObject* { return new framework::NamedObject("B", 2); };
    EXPECT_TRUE(reg.Register(97, "first", a));
    EXPECT_FALSE(reg.Register(97, "second", b));
    EXPECT_TRUE(reg.Register(194, "same home slot", b)); // 97 and 194 share slot 0
    ASSERT_NE(reg.Find(97), nullptr);
    ASSERT_NE(reg.Find(194), nullptr);
    EXPECT_EQ(reg.Find(97)->name, "first");
    EXPECT_EQ(reg.Find(194)->name, "same home slot");
    // An id nobody registered gives null, not an object of some default class.
    EXPECT_EQ(reg.Create(5), nullptr);
    framework::RootObject* o = reg.Create(97);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(static_cast<framework::NamedObject*>(o)->PrimaryName(), "A");
    delete o;
}

// Ids 1 to 5 fill the five slots and 6 to 8 are refused. Looking up 8 in the full table meets no
// free slot, so the search must stop by itself and return null.
TEST(ClassRegistryTest, FullTableDropsFurtherRegistrations) {
    framework::ClassRegistry reg(5);
    int accepted = 0;
    for (uint16_t id = 1; id <= 8; ++id)
        accepted += reg.Register(id, "x", nullptr) ? 1 : 0;
    EXPECT_EQ(accepted, 5);
    EXPECT_EQ(reg.Find(8), nullptr);
}

TEST(Crc16Test, MatchesTheCcittFalseCheckValue) {
    EXPECT_EQ(framework::Crc16::Of("123456789", 9), 0x29B1);
    const uint8_t header[14] = {0x84, 0xEB, 0x80, 0x00, 0x80, 0x01, 0xC0, 0xC2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(framework::Crc16::Of(header, 14), 0xBD47);
    // The sum keeps only eight bits: 0xFF + 0x02 = 0x101, which leaves 1.
    EXPECT_EQ(framework::ByteSum("\xff\x02", 2), 1);
}

TEST(LinearScaleTest, PointsSlopeAndComposition) {
    framework::LinearScale s;
    EXPECT_FALSE(s.SetFromPoints(1, 2, 1, 5)); // equal x: unchanged
    // A slope of 0 is refused, as such a scale could not be inverted. Both refusals leave the
    // initial identity, so 4 still maps to 4.
    EXPECT_FALSE(s.Set(0.0f, 3.0f));
    EXPECT_EQ(s.Apply(4.0f), 4.0f);
    // The points (0, 10) and (10, 30) give slope 2 and offset 10, so 5 maps to 20 and back.
    ASSERT_TRUE(s.SetFromPoints(0, 10, 10, 30));
    EXPECT_FLOAT_EQ(s.Apply(5), 20);
    EXPECT_FLOAT_EQ(s.Invert(20), 5);
    framework::LinearScale outer(3.0f, 1.0f);
    // The composed scale applies s first: 1 becomes 12, then 3 * 12 + 1 = 37.
    outer.Compose(s); // outer(s(x)) = 3 * (2x + 10) + 1
    EXPECT_FLOAT_EQ(outer.Apply(1), 37);
    EXPECT_FLOAT_EQ(outer.Invert(37), 1);
}

// The pairs are given out of order and must still all be found. 25 lies between two keys and gets
// the default 1015, not a neighbour's value.
TEST(EIntegerTranslatorTest, SortsAndFallsBackToDefault) {
    const framework::EIntegerTranslator::Pair pairs[] = {{30, 3}, {10, 1}, {20, 2}};
    framework::EIntegerTranslator t(pairs, 3, 1015);
    EXPECT_EQ(t.Translate(10), 1);
    EXPECT_EQ(t.Translate(30), 3);
    EXPECT_EQ(t.Translate(25), 1015);
}

TEST_F(ObjectModel, NameChoiceFollowsFlagsAndDefault) {
    framework::NamedObject o(framework::EString("PRIMARY"), framework::EString("ALT"), 7);
    framework::NamedObject noAlt("ONLY", 8);
    EXPECT_EQ(o.Name(0), "PRIMARY"); // default choice 0x0400
    EXPECT_EQ(o.Name(0x0800), "ALT");
    // Bit 0x0800 asks for the alternate name, but the added low bit brings back the primary one.
    EXPECT_EQ(o.Name(0x0801), "PRIMARY");
    EXPECT_EQ(noAlt.Name(0x0800), "ONLY");
    // Changes the default for every call that passes no choice. That is why the SetName below,
    // with flags 0, replaces the alternate name.
    framework::SetDefaultNameChoice(0x0800);
    EXPECT_EQ(o.Name(0), "ALT");
    EXPECT_EQ(o.Name(0x0400), "PRIMARY");
    o.SetName(framework::EString("NEWALT"), 0);
    EXPECT_EQ(o.AlternateName(), "NEWALT");
}

TEST_F(ObjectModel, IndexedLookupsAreCaseInsensitiveAndNeverStale) {
    framework::NamedObjectList list;
    Fill(list, {"O3_GEN_LAMP", "BOX_SET", "PERM_SET1"});
    list.BuildIndex(framework::NamedObjectList::kNameIndex | framework::NamedObjectList::kIdIndex);
    EXPECT_EQ(list.FindByName("o3_gen_lamp")->Id(), 1);
    EXPECT_EQ(list.FindById(3)->PrimaryName(), "PERM_SET1");

    list.Append(new Item("ADDED", 9)); // no rebuild: count mismatch forces a scan
    EXPECT_NE(list.FindByName("ADDED"), nullptr);

    list.BuildIndex(framework::NamedObjectList::kNameIndex | framework::NamedObjectList::kIdIndex);
    framework::NamedObject* box = list.FindByName("BOX_SET");
    // Removing one item and adding another restores the indexed count, so the count alone cannot
    // reveal that the index is out of date. Its entry for BOX_SET refers to a deleted object,
    // which neither lookup may return.
    delete static_cast<framework::RootObject*>(list.RemoveItem(box));
    list.Append(new Item("OTHER", 10)); // same count as when indexed
    EXPECT_EQ(list.FindByName("BOX_SET"), nullptr);
    EXPECT_EQ(list.FindById(2), nullptr);

    list.BuildIndex(framework::NamedObjectList::kNameIndex | framework::NamedObjectList::kIdIndex);
    framework::NamedObject* perm = list.FindByName("PERM_SET1");
    // Name and id change behind the index while the count stays equal. Lookups must therefore go
    // by the object's present values: the old name and id find nothing, the new ones find this
    // object.
    perm->SetPrimaryName("RENAMED");
    perm->SetId(77);
    EXPECT_EQ(list.FindByName("PERM_SET1"), nullptr);
    EXPECT_EQ(list.FindByName("RENAMED"), perm);
    EXPECT_EQ(list.FindById(77), perm);
    EXPECT_EQ(list.FindById(3), nullptr);

    // A rename that puts the index out of order: every member is still found.
    list.FindByName("ADDED")->SetPrimaryName("ZZZ");
    // The indexed order was ADDED, O3_GEN_LAMP, OTHER, PERM_SET1. With the first now called ZZZ, a
    // search that trusts the sorting could miss members, so each one is looked up.
    for (const char* name : {"ZZZ", "O3_GEN_LAMP", "OTHER", "RENAMED"})
        EXPECT_NE(list.FindByName(name), nullptr) << name;
    EXPECT_EQ(list.FindByName("ADDED"), nullptr);
}

TEST_F(ObjectModel, SerializedListRoundTripsAndStopsAtUnknownClass) {
    framework::NamedObjectList list;
    Fill(list, {"A", "B", "C"});
    framework::MemoryArchive out;
    list.Serialize(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // list class id, count, then class id / id / names of the first member
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, framework::NamedObjectList::kClassId);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 3);
    EXPECT_EQ(bytes[4] | bytes[5] << 8, Item::kClassId);

    framework::NamedObjectList copy;
    framework::MemoryArchive in(bytes);
    copy.Serialize(in);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.FindById(3)->PrimaryName(), "C");

    // Member 2's class id replaced by an unregistered one: only "A" loads.
    const size_t second = 4 + 2 + 2 + 2 + 1; // class, id, "A", ""
    // The offset is 4 bytes of list header plus 7 bytes for the first member, so bytes 11 and 12
    // hold the second member's class id. Low byte first, they now read 0x1234.
    bytes[second] = 0x34;
    bytes[second + 1] = 0x12;
    framework::NamedObjectList partial;
    framework::MemoryArchive cut(bytes);
    partial.Serialize(cut);
    // "C" is lost too, although its bytes are intact: without the class of member 2, the reader
    // cannot know where the next member begins.
    ASSERT_EQ(partial.Count(), 1);
    EXPECT_EQ(partial.FindById(1)->PrimaryName(), "A");
}

TEST_F(ObjectModel, TruncatedListKeepsOnlyWholeMembers) {
    framework::NamedObjectList list;
    Fill(list, {"FIRST", "SECOND"});
    framework::MemoryArchive out;
    list.Serialize(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // The cut falls inside the last member, so "SECOND" is incomplete and must be left out instead
    // of being added half read.
    bytes.resize(bytes.size() - 3);
    framework::NamedObjectList loaded;
    framework::MemoryArchive in(bytes);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.Count(), 1);
}

TEST_F(ObjectModel, ChecksumsCoverIdsAndClassIdsLowByteFirst) {
    framework::NamedObjectList list;
    // The two bytes of the id differ, so a checksum taken high byte first would not match. The
    // class id 1111 is 0x0457 and gives 0x57, then 0x04.
    list.Append(new Item("A", 0x0102));
    const uint8_t ids[] = {0x02, 0x01};
    EXPECT_EQ(list.MemberIdChecksum(), framework::Crc16::Of(ids, 2));
    const uint8_t classes[] = {Item::kClassId & 0xFF, Item::kClassId >> 8};
    EXPECT_EQ(list.MemberClassChecksum(), framework::Crc16::Of(classes, 2));
}

TEST_F(ObjectModel, PrintWritesEachAcceptedItemWithCrLf) {
    framework::NamedObjectList list;
    Fill(list, {"ONE", "TWO"});
    CaptureOutput out;
    list.Print(out, 0);
    EXPECT_EQ(out.text, "ONE\r\nTWO\r\n");
}

TEST_F(ObjectModel, IteratorFiltersAndMoves) {
    framework::NamedObjectList list;
    list.Append(new Item("A1", 1));
    list.Append(new Item("B1", 2));
    list.Append(new Item("A2", 3, 101));
    list.Append(new Item("A3", 4));

    // The iterator already stands on the first accepted item when built, so Current works before
    // any move.
    framework::NamedObjectIterator it(&list, framework::EString("A*"));
    EXPECT_EQ(static_cast<Item*>(it.Current())->Id(), 1);
    EXPECT_EQ(static_cast<Item*>(it.Next())->Id(), 4); // B1 filtered, A2 level 101
    // The index is the zero-based place in the whole list, with skipped items counted: A3 is the
    // second item accepted but has index 3.
    EXPECT_EQ(it.Index(), 3);
    EXPECT_EQ(it.Next(), nullptr); // stays on the last accepted item
    EXPECT_EQ(static_cast<Item*>(it.Current())->Id(), 4);
    EXPECT_TRUE(it.HasPrev());
    EXPECT_FALSE(it.HasNext());

    // The limit of 101 admits A2 as well. The last argument lets the iterator step beyond the end,
    // where Current is null and Index equals the member count, 4; Prev then returns to the last
    // item.
    framework::NamedObjectIterator past(&list, framework::EString(), 101, 0, true);
    past.Last();
    EXPECT_EQ(past.Next(), nullptr);
    EXPECT_EQ(past.Current(), nullptr);
    EXPECT_EQ(past.Index(), 4);
    EXPECT_EQ(static_cast<Item*>(past.Prev())->Id(), 4);
}

TEST_F(ObjectModel, GotoFindAndRemoveCurrent) {
    framework::NamedObjectList list;
    Fill(list, {"A", "B", "C", "D"});
    framework::DoubleListIterator it(&list);
    // Affects the numbers given to Goto, not Index: "C" is reached by Goto(3) but has index 2.
    it.SetNumberBase(1);
    EXPECT_EQ(static_cast<Item*>(it.Goto(3))->PrimaryName(), "C");
    EXPECT_EQ(static_cast<Item*>(it.Goto(9))->PrimaryName(), "C"); // out of range: unchanged
    EXPECT_EQ(static_cast<Item*>(it.Goto(1))->PrimaryName(), "A");
    it.Goto(4);
    delete static_cast<Item*>(it.RemoveCurrent()); // last: previous becomes current
    EXPECT_EQ(static_cast<Item*>(it.Current())->PrimaryName(), "C");
    EXPECT_EQ(it.Index(), 2);
    // Removing the first item leaves no previous one to fall back on, so the next, "B", becomes
    // current.
    it.Find(list.FindByName("A"));
    delete static_cast<Item*>(it.RemoveCurrent());
    EXPECT_EQ(static_cast<Item*>(it.Current())->PrimaryName(), "B");

    auto saved = it.SavePosition();
    it.Last();
    EXPECT_EQ(static_cast<Item*>(it.RestorePosition(saved))->PrimaryName(), "B");

    // Without a filter function this iterator accepts nothing, though the list still has members.
    framework::DoubleListIteratorFunc none(&list, nullptr);
    EXPECT_EQ(none.Current(), nullptr);
}

} // namespace

// A module's slot and its owner: a dying object is no longer reachable, and
// a module made again in the same process (the next fixture, the next boot)
// is the one its accessor finds.
#include "framework/ModuleSlot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Probe;
constinit framework::ModuleSlot<Probe> gProbeSlot;

// Records what its accessor returned while it was being destroyed.
struct Probe {
    explicit Probe(int id, std::vector<const Probe*>& seen) : id(id), seen(seen) {}
    ~Probe() { seen.push_back(gProbeSlot.Get()); }
    int id;
    std::vector<const Probe*>& seen;
};

TEST(ModuleSlot, TheSlotIsEmptiedBeforeTheObjectGoesAndRefilledByTheNextStart) {
    std::vector<const Probe*> seenWhileDying;
    {
        framework::ModuleOwner<Probe> owner(gProbeSlot);
        EXPECT_EQ(gProbeSlot.Get(), nullptr);
        Probe& first = owner.Create(1, seenWhileDying);
        EXPECT_EQ(gProbeSlot.Get(), &first);
        // A second boot in the same process: the first object goes before
        // the second is installed.
        Probe& second = owner.Create(2, seenWhileDying);
        EXPECT_EQ(gProbeSlot.Get(), &second);
        EXPECT_EQ(gProbeSlot.Get()->id, 2);
        owner.Reset();
        EXPECT_EQ(gProbeSlot.Get(), nullptr);
        EXPECT_FALSE(owner);
        owner.Create(3, seenWhileDying); // the owner's destructor lets it go
    }
    EXPECT_EQ(seenWhileDying, (std::vector<const Probe*>{nullptr, nullptr, nullptr}));
    EXPECT_EQ(gProbeSlot.Get(), nullptr);
}

// An owner that lets its object go leaves an object installed by another
// (a test's stand-in, the next fixture's module) in place.
TEST(ModuleSlot, AnOwnerClearsOnlyItsOwnObject) {
    std::vector<const Probe*> seen;
    framework::ModuleOwner<Probe> stale(gProbeSlot);
    stale.Create(1, seen);
    Probe standIn(2, seen);
    gProbeSlot.Install(&standIn);
    stale.Reset();
    EXPECT_EQ(gProbeSlot.Get(), &standIn);
    EXPECT_EQ(gProbeSlot.Clear(), &standIn);
    EXPECT_EQ(gProbeSlot.Get(), nullptr);
}

} // namespace

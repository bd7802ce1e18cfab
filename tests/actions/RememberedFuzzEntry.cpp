/*
 * Loads arbitrary bytes into a RememberedActions and aborts the process when a rule about the
 * result fails. Both entry points first put a small fixed plant into the shared plant slot, so the
 * outcome depends on the input and not on a plant installed earlier. Records are compared through
 * the bytes that StoreTo writes.
 */
#include "RememberedFuzzEntry.h"

#include "actions/ActionPlant.h"
#include "actions/RememberedActions.h"
#include "framework/MemoryArchive.h"

#include <cstdlib>

namespace chstfuzz {
namespace {

using namespace actions;

// Works in release builds too, where an assert would vanish under NDEBUG.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Knows ZERO, O3, NO and NO2, and the units PPB and PPM.
class SmallPlant : public ActionPlant {
public:
    bool KnowsGas(int32_t gas) const override {
        return gas == gascode::kZero || gas == gascode::kO3 || gas == gascode::kNO ||
               gas == gascode::kNO2;
    }
    bool KnowsUnit(int32_t unit) const override {
        return unit == unitcode::kPPB || unit == unitcode::kPPM;
    }
};

// Installs the small plant for one call and puts the previous one back.
class OnSmallPlant {
public:
    // The slot keeps a bare pointer to plant_, so this object must outlive the actions that use
    // it. Declared first in each function, it is destroyed last.
    OnSmallPlant() : previous_(PlantSlot().Get()) { PlantSlot().Install(&plant_); }
    ~OnSmallPlant() { PlantSlot().Install(previous_); }

private:
    SmallPlant plant_;
    ActionPlant* previous_;
};

std::vector<uint8_t> Image(RememberedActions& r) {
    framework::MemoryArchive out;
    r.StoreTo(out);
    return out.Bytes();
}

} // namespace

void FuzzRememberedRecord(const uint8_t* data, size_t size) {
    OnSmallPlant plant;
    RememberedActions r;
    // Taken before the load, so that a refused load which changed even one action shows up as a
    // byte difference.
    const std::vector<uint8_t> defaults = Image(r);
    framework::MemoryArchive in(std::vector<uint8_t>(data, data + size));
    if (!r.LoadFrom(in)) {
        Check(Image(r) == defaults);
        return;
    }
    Check(PlausibleRemembered(*r.Generation()) && PlausibleRemembered(*r.Titration()) &&
          PlausibleRemembered(*r.Manual()) && PlausibleRemembered(*r.SequenceRun()));
    // The texts are dropped; the calls just run the formatting over values that came from the
    // input.
    for (uint32_t flags : {0x0001u, 0x4000u}) {
        r.Generation()->Describe(flags);
        r.Titration()->Describe(flags);
        r.Manual()->Describe(flags);
        r.SequenceRun()->Describe(flags);
    }
    // The second pass is compared with these bytes and not with the input, which may spell the
    // same values differently.
    const std::vector<uint8_t> once = Image(r);
    RememberedActions again;
    framework::MemoryArchive back(once);
    Check(again.LoadFrom(back));
    Check(Image(again) == once);
}

std::vector<uint8_t> SampleRememberedRecord() {
    OnSmallPlant plant;
    RememberedActions r;
    r.Remember(GenAction(origin::kLocal, GasEntry{400e-9f, unitcode::kPPB, gascode::kNO}, 5.0f));
    r.Remember(ManualAction(origin::kLocal, gascode::kNO, 0.05f, 4.95f, o3mode::kRef, 200.0f));
    r.Remember(ExecSeqAction(origin::kLocal, framework::EString("SPAN")));
    return Image(r);
}

} // namespace chstfuzz

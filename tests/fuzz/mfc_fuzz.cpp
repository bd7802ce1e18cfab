// libFuzzer target: the flow controllers' record "CONFIG/N480 MFC-%04x".
// The input is read as the record body into the two controllers; whatever
// they then hold must store and load again to the same bytes, keep their
// identity, and answer flow requests and readings without an infinity.
#include "flow/MFControllerList.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using flow::MFController;
using flow::MFControllerList;

std::unique_ptr<MFControllerList> MakeList() {
    auto list = std::make_unique<MFControllerList>(MFControllerList::Environment{});
    list->AddController(
        new MFController(17397, framework::EString("DIL1"), 5, 10.0f, nullptr, {}, list->Lock()));
    list->AddController(
        new MFController(19399, framework::EString("CAL1"), 4102, 0.1f, nullptr, {}, list->Lock()));
    return list;
}

std::vector<uint8_t> Stored(MFControllerList& list) {
    framework::MemoryArchive out;
    list.StoreTo(out);
    return out.Bytes();
}

void LoadInto(MFControllerList& list, std::vector<uint8_t> bytes) {
    framework::MemoryArchive in(std::move(bytes));
    in.SetMode(0);
    list.LoadFrom(in);
}

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool framework = (framework::InitObjectFramework(97), true);
    (void)framework;
    auto list = MakeList();
    const uint16_t key = list->MemberIdChecksum();
    LoadInto(*list, std::vector<uint8_t>(data, data + size));
    Check(list->MemberIdChecksum() == key);

    const std::vector<uint8_t> first = Stored(*list);
    auto again = MakeList();
    LoadInto(*again, first);
    Check(Stored(*again) == first);

    for (MFController* c : list->Members<MFController>()) {
        Check(c->Precision() >= 0 && c->Precision() <= MFController::kMaxPrecision);
        (void)c->Describe(0);
        (void)c->MenuText(0);
    }
    for (uint16_t mask : {flow::group::kDiluent, flow::group::kSource, flow::group::kAll}) {
        for (float lpm : {0.0f, 0.04f, 4.96f, 12.0f}) {
            list->RequestFlow(mask, lpm);
            Check(!std::isinf(list->SetPoint(mask)));
            Check(!std::isinf(list->MeasuredFlow(mask)));
            Check(!std::isinf(list->Capacity(mask)));
        }
    }
    return 0;
}

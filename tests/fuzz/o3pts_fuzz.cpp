// libFuzzer target: the ozone generator's calibration points, record
// "CONFIG/N480 O3Pts-4". A list that took the input holds at most twenty
// points and stores and loads again to the same bytes.
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "io/tables/CalPoint.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Stored(io::CalPointList& list) {
    framework::MemoryArchive out;
    list.StoreTo(out);
    return out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool framework =
        (framework::InitObjectFramework(97), io::CalPointList::RegisterClasses(), true);
    (void)framework;
    io::CalPointList list;
    list.SetDefaults();
    framework::MemoryArchive in(std::vector<uint8_t>(data, data + size));
    list.LoadFrom(in);
    if (list.Count() > io::CalPointList::kMaxPoints) std::abort();
    (void)list.TotalMinutes();
    for (framework::RootObject* p : list.Members())
        (void)p->Describe(0);

    const std::vector<uint8_t> first = Stored(list);
    io::CalPointList again;
    framework::MemoryArchive back(first);
    if (!again.LoadFrom(back) || Stored(again) != first) std::abort();
    return 0;
}

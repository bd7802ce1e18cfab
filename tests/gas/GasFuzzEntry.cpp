/*
 * Turns raw bytes into gas or source records and aborts the process when a property of the model
 * fails. Each input starts by rebuilding a small world of four gases, loads the bytes through a
 * memory archive, runs the conversions or flow sums on what was loaded, then stores, reloads and
 * stores again to compare bytes. The gas lists and the source list are statics that outlive a
 * single input, so the gas lists have to be let go before the object framework is shut down.
 */
#include "GasFuzzEntry.h"

#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "gas/EGasConc.h"
#include "gas/GasCodes.h"
#include "gas/GasSourceList.h"
#include "gas/Gases.h"

#include <cmath>
#include <cstdlib>
#include <tuple>

namespace gastest {
namespace {

constexpr int kUnits[] = {200, 201, 202, 203, 204, 205, 206, 220, 221, 225, 226, 299, 7};

// Aborts instead of using a gtest check, so that libFuzzer sees a failure as a crash and the unit
// tests can share the same bodies.
void Require(bool condition) {
    if (!condition) std::abort();
}

// The gas lists of the fuzz world, which lives for the process.
framework::ModuleOwner<gas::GasesModule>& GasesOwner() {
    static framework::ModuleOwner<gas::GasesModule> owner{gas::GasesSlot()};
    return owner;
}

// The object framework and a small gas list for the sources to convert
// with, made afresh for every input (cheap, and independent of whatever
// ran before in the same process).
void EnsureWorld() {
    framework::InitObjectFramework(97);
    gas::InitGases(GasesOwner(), nullptr);
    // Only the first element names std::tuple; the braced ones convert to its type, which makes
    // the code an int and needs the cast below.
    for (auto [name, code, mass] : {std::tuple{"NO", 103, 30.0061f},
                                    {"NO2", 104, 46.0055f},
                                    {"SO2", 102, 64.0638f},
                                    {"USR1", 107, 28.890188f}})
        gas::GasList()->Append(new gas::EGasDesc(name, static_cast<uint16_t>(code), mass));
    gas::GasList()->BuildIndex(framework::NamedObjectList::kIdIndex |
                               framework::NamedObjectList::kNameIndex);
    gas::SetStandardConditions(25.0f, 1.0f);
}

// The mode has to match the later load: a list that creates its members on loading must also be
// stored with kCreateMembers, while the sources go in place.
std::vector<uint8_t> Stored(framework::RootObject& object,
                            int mode = framework::Archive::kStoring) {
    framework::MemoryArchive out;
    out.SetMode(mode);
    object.Serialize(out);
    return out.Bytes();
}

gas::GasSourceList& Sources() {
    // Made once and kept, so each record is read over what the input before it left in the
    // sources. The lookup gives no valves.
    static gas::GasSourceList* list =
        new gas::GasSourceList([](const char*) -> io::DigOutChannel* { return nullptr; });
    return *list;
}

} // namespace

void ShutdownFuzzWorld() {
    gas::ShutdownGases(GasesOwner());
}

void FuzzGasRecord(const uint8_t* data, size_t size) {
    EnsureWorld();
    framework::NamedObjectList list;
    framework::MemoryArchive in(std::vector<uint8_t>(data, data + size));
    in.SetMode(framework::Archive::kCreateMembers);
    list.Serialize(in);
    if (!gas::UsableGasList(list)) return;
    for (framework::RootObject* m : list.Members()) {
        auto* g = static_cast<gas::EGasDesc*>(m);
        g->SetStandardConditions(25.0f, 1.0f);
        (void)g->Describe(1);
        (void)g->Describe(0);
        // NaN is accepted, an infinity is not: 3e38 as a fraction times 1e9 for PPB is beyond a
        // float and has to come back as NaN.
        for (int unit : kUnits)
            for (float v : {0.0f, 1e-9f, 0.5f, 1.0f, 500.0f, 3e38f}) {
                Require(!std::isinf(g->ToUnit(v, unit)));
                Require(!std::isinf(g->FromUnit(v, unit)));
            }
    }
    // The comparison is between two stored forms, not with the input, since damaged bytes that
    // still load need not be what the model would write.
    const std::vector<uint8_t> first =
        Stored(list, framework::Archive::kStoring | framework::Archive::kCreateMembers);
    framework::NamedObjectList again;
    framework::MemoryArchive back(first);
    back.SetMode(framework::Archive::kCreateMembers);
    again.Serialize(back);
    Require(Stored(again, framework::Archive::kStoring | framework::Archive::kCreateMembers) ==
            first);
}

void FuzzSourceRecord(const uint8_t* data, size_t size) {
    EnsureWorld();
    gas::GasSourceList& sources = Sources();
    framework::MemoryArchive in(std::vector<uint8_t>(data, data + size));
    in.SetMode(0); // in place
    sources.Serialize(in);
    const gas::EGasConc targets[] = {gas::EGasConc(0.5f, gas::unit::kPPM, gas::code::kNO),
                                     gas::EGasConc(50.0f, gas::unit::kUGM, gas::code::kNO2),
                                     gas::EGasConc(0.0f, gas::unit::kPPB, gas::code::kSO2)};
    for (gas::GasSource* s : sources.Members<gas::GasSource>()) {
        (void)s->Conc().Text(0x7F);
        for (const gas::EGasConc& t : targets) {
            float diluent = 0.0f, gasFlow = 0.0f;
            s->FlowsFor(t, 5.0f, diluent, gasFlow);
            Require(!std::isinf(diluent) && !std::isinf(gasFlow));
            (void)s->ConcentrationFrom(t, 4.0f, 1.0f);
        }
    }
    const std::vector<uint8_t> first = Stored(sources);
    framework::MemoryArchive back(first);
    back.SetMode(0);
    sources.Serialize(back);
    Require(Stored(sources) == first);
}

std::vector<uint8_t> SampleGasRecord() {
    EnsureWorld();
    return Stored(*gas::GasList(),
                  framework::Archive::kStoring | framework::Archive::kCreateMembers);
}

std::vector<uint8_t> SampleSourceRecord() {
    EnsureWorld();
    // A list of its own keeps the sample independent of whatever earlier inputs left in the shared
    // sources. The cylinder holds two gases, so the record also covers a mixture.
    gas::GasSourceList list([](const char*) -> io::DigOutChannel* { return nullptr; });
    gas::EGasConc cylinder(50.0f, gas::unit::kPPM, gas::code::kNO);
    cylinder.Add(gas::GasConcEntry(20.0f, gas::unit::kPPM, gas::code::kNO2));
    list.Find(gas::kPort1)->SetConc(cylinder);
    list.PermTube()->SetConc(gas::EGasConc(500.0f, gas::unit::kNGM, gas::code::kSO2));
    return Stored(list);
}

} // namespace gastest

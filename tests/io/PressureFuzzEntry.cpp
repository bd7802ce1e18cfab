/*
 * Loads bytes into a list of pressure sensors and aborts the process when a reading is infinite, a
 * point of a line is not finite, or storing, loading and storing again gives different bytes. One
 * input stands behind the whole list, so the record and the chosen millivolts decide each result.
 * Stored writes a list out, both for that round trip and for the valid sample record.
 */
#include "PressureFuzzEntry.h"

#include "framework/MemoryArchive.h"
#include "io/channels/AnalogChannels.h"
#include "io/pressure/PressureSensorList.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace iotest {
namespace {

class FixedInput : public io::AnaInChannel {
public:
    FixedInput() : io::AnaInChannel(framework::EString("IN"), 0, 0, framework::EString("MV")) {}
    float mv = 1343.75f;

protected:
    float readHardwareCounts() override { return mv; }
    void beginHardwareRead() override {}
    void endHardwareRead() override {}
};

std::vector<uint8_t> Stored(io::pressure::PressureSensorList& list) {
    framework::MemoryArchive out;
    list.Serialize(out);
    return out.Bytes();
}

} // namespace

void FuzzSensorRecord(const uint8_t* data, size_t size) {
    static FixedInput input;
    io::pressure::PressureSensorList list([](const char*) -> io::AnaInChannel* { return &input; },
                                          false);
    framework::MemoryArchive in(std::vector<uint8_t>(data, data + size));
    in.SetMode(0); // in place
    list.Serialize(in);
    // 3e38 is near the largest float, about 3.4e38, so a line with a slope of 1.2 would overflow
    // here unless Read deals with it. A NaN reading passes, because isinf is false for it.
    for (float mv : {0.0f, 250.0f, 2000.0f, 3e38f}) {
        input.mv = mv;
        for (framework::RootObject* m : list.Members()) {
            auto* sensor = static_cast<io::AppPressureSensor*>(m);
            if (std::isinf(sensor->Read(true))) std::abort();
            float x1, y1, x2, y2;
            sensor->Points(x1, y1, x2, y2);
            for (float v : {x1, y1, x2, y2})
                if (!std::isfinite(v)) std::abort();
        }
    }
    const std::vector<uint8_t> first = Stored(list);
    framework::MemoryArchive back(first);
    back.SetMode(0);
    list.Serialize(back);
    if (Stored(list) != first) std::abort();
}

std::vector<uint8_t> SampleSensorRecord() {
    static FixedInput input;
    io::pressure::PressureSensorList list([](const char*) -> io::AnaInChannel* { return &input; },
                                          false);
    input.mv = 3000.0f;
    // SetSpan pairs the input's present 3000 mV with 35, so mv has to be set before this call.
    list.Find(io::pressure::kCalGas)->SetSpan(35.0f);
    return Stored(list);
}

} // namespace iotest

// libFuzzer target: the simulator command language of the simulated I/O
// devices. The input is used three ways:
//  - as text lines (split at LF) run by the module, as a remote port's
//    simulator command would be;
//  - as a row of translated tokens (five bytes each: a code and a value)
//    given straight to the parser and then to a device, so that ranges and
//    values the scanner never yields reach the executor;
//  - as a stored state record loaded into a device; whatever a device then
//    holds must store and load again to the same bytes.
// Output writes in between make the audited channels post audit lines.
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "framework/TextOutput.h"
#include "io/sim/ESimulatedIODriver.h"
#include "io/sim/SimCommand.h"
#include "io/sim/SimulatedIOModule.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Discard : public framework::TextOutput {
public:
    int Write(const char*, int length) override { return length; }
};

struct World {
    World() {
        framework::InitObjectFramework(97);
        module.SetConsole(&console);
        // The instrument's devices: the main board and the keyboard board
        // take simulator commands, the relay board does not.
        rbd = module.CreateDevice({"SIMRBD", 0x77A2, 30, 4, 24, 40, nullptr, true}, nullptr);
        kbd = module.CreateDevice({"SIMKBD", 0x0B3C, 0, 0, 24, 0, nullptr, true}, nullptr);
        relay = module.CreateDevice({"SIMRELAY", 0x040F, 0, 0, 0, 16, nullptr, false}, nullptr);
        for (io::AppSimulatedIODevice* d : {rbd, kbd, relay})
            d->setClock([] { return framework::DateTime(); });
    }
    ~World() { module.SetConsole(nullptr); }

    Discard console;
    io::sim::SimulatedIOModule module;
    io::AppSimulatedIODevice* rbd = nullptr;
    io::AppSimulatedIODevice* kbd = nullptr;
    io::AppSimulatedIODevice* relay = nullptr;
};

World& TheWorld() {
    static World world;
    return world;
}

int32_t Int32(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}

// Writes to a few outputs of each kind, audited or not.
void WriteOutputs(io::AppSimulatedIODevice& d, uint8_t seed) {
    for (int ch : {0, 1, seed % 41, d.Count(io::SimKind::DigitalOut) - 1})
        d.WriteDigitalOutput(ch, seed & 1);
    for (int ch : {0, seed % 5, d.Count(io::SimKind::AnalogOut) - 1})
        d.WriteAnalogOutput(ch, static_cast<uint16_t>(seed * 257));
}

std::vector<uint8_t> Stored(io::AppSimulatedIODevice& d) {
    framework::MemoryArchive out;
    d.Serialize(out);
    return out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    Discard reply;
    io::AppSimulatedIODevice* devices[] = {w.rbd, w.kbd, w.relay};
    io::AppSimulatedIODevice& target = *devices[size > 0 ? data[0] % 3 : 0];

    // Text lines.
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') continue;
        const char* line = reinterpret_cast<const char*>(data + start);
        const int length = static_cast<int>(i - start);
        const bool simulator = w.module.IsSimulatorLine(line, length);
        if (w.module.ExecuteLine(line, length, reply) && !simulator) std::abort();
        start = i + 1;
    }
    WriteOutputs(target, size > 1 ? data[1] : 0);

    // Translated tokens straight to the parser and the executor.
    io::SimToken tokens[io::kSimMaxTokens + 2];
    int count = 0;
    for (size_t at = 0; at + 5 <= size && count < io::kSimMaxTokens + 2; at += 5, ++count) {
        tokens[count].code = io::simcode::kInteger + data[at] % 16;
        tokens[count].value = Int32(data + at + 1);
        (void)io::AppSimulatedIODevice::Translate(static_cast<int>(tokens[count].value & 0xFFFF));
    }
    const io::SimCommand command = io::ParseSimCommand(tokens, count);
    if (command.Valid()) target.ExecuteCommand(command, reply);
    WriteOutputs(target, size > 2 ? data[2] : 0);

    // The input as a stored state record; a device that took it must give
    // back what it holds.
    {
        framework::MemoryArchive in(std::vector<uint8_t>(data, data + size));
        target.Serialize(in);
        const std::vector<uint8_t> first = Stored(target);
        framework::MemoryArchive again(first);
        target.Serialize(again);
        if (Stored(target) != first) std::abort();
    }

    w.module.Audit().Flush(1000);
    return 0;
}

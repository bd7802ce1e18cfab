// The plant's outside inputs: its settings file (a damaged file loads what
// it can, and what it wrote reads back the same) and SIMPLANT command lines
// run against a plant on the simulated boards, stepped between lines.
#include "framework/TextOutput.h"
#include "io/map/MapTables.h"
#include "io/plant/Plant.h"
#include "io/plant/PlantFile.h"
#include "io/sim/SimulatedIOModule.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// Feeds arbitrary bytes to the plant's two text inputs, the first byte choosing which: odd for the
// settings parser, even for command lines. The settings path aborts when a written file does not
// survive another round trip. The command path has no check of its own and looks for crashes while
// the lines act on a shared plant, their replies being discarded.
struct Sink : framework::TextOutput {
    int Write(const char*, int length) override { return length; }
};

struct World {
    io::sim::SimulatedIOModule module;
    std::unique_ptr<plant::Plant> plant;
    // The boards must be created first, because the plant attaches to the module that holds them.
    World() {
        for (const io::map::BoardSpec& b : io::map::Boards())
            module.CreateDevice({b.name, b.id, b.analogInputs, b.analogOutputs, b.digitalInputs,
                                 b.digitalOutputs, nullptr, b.simulatorCommands},
                                nullptr);
        plant = std::make_unique<plant::Plant>("");
        if (!plant->Attach(module)) std::abort();
    }
};

void FuzzFile(std::string_view text) {
    plant::Parameters p;
    const uint32_t pins = plant::ParsePlantFile(text, p);
    // The comparison starts from the formatted text, not the input, since a damaged input need not
    // come back unchanged.
    const std::string written = plant::FormatPlantFile(p, pins);
    plant::Parameters again;
    if (plant::ParsePlantFile(written, again) != pins) std::abort();
    if (plant::FormatPlantFile(again, pins) != written) std::abort();
}

void FuzzLines(std::string_view text) {
    // Built on first use and kept for the whole process, so plant and board state carries over
    // from one input to the next.
    static World* world = new World;
    Sink sink;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = "SIMPLANT " + std::string(text.substr(pos, end - pos));
        world->module.ExecuteLine(line.c_str(), static_cast<int>(line.size()), sink);
        world->plant->StepOnce();
        pos = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        FuzzFile(text);
    else
        FuzzLines(text);
    return 0;
}

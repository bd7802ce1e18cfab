// The plant's settings file beside config.bin: the parameters that differ
// from their defaults and the pinned inputs, as NAME=VALUE lines. Parsing
// is pure and bounded; writing replaces the file atomically.
#pragma once

#include "io/plant/PlantParameters.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plant {

// The file's text for these settings.
std::string FormatPlantFile(const Parameters& params, uint32_t pins);
// Applies what the text holds: unknown names, bad values and overlong
// lines are skipped; the rest keeps its default. Returns the pins.
uint32_t ParsePlantFile(std::string_view text, Parameters& params);

bool SavePlantFile(const std::string& path, const Parameters& params, uint32_t pins);
// False (and the defaults, no pins) when the file is missing or too large.
bool LoadPlantFile(const std::string& path, Parameters& params, uint32_t& pins);

} // namespace plant

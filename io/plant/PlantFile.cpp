/*
 * Keeps the plant's settings as text. Saving formats the whole text first and then replaces the
 * file; loading bounds the size, reads the bytes and applies them line by line over the defaults.
 * The pinned inputs are a bit mask in memory and a comma list under PINS in the file.
 */
#include "io/plant/PlantFile.h"

#include "platform/HostStore.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace plant {
namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr size_t kMaxLineBytes = 300;
constexpr int kInputs = 30;

void ApplyLine(std::string_view line, Parameters& params, uint32_t& pins) {
    // Split at the first equals sign, so a text value may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || line.size() > kMaxLineBytes) return;
    const std::string name(line.substr(0, eq));
    const std::string value(line.substr(eq + 1));
    if (name == "PINS") {
        size_t pos = 0;
        while (pos < value.size()) {
            char* end = nullptr;
            const long ch = std::strtol(value.c_str() + pos, &end, 10);
            if (end == value.c_str() + pos) break;
            if (ch >= 0 && ch < kInputs) pins |= 1u << ch;
            // Steps over the one character after the number: "0,5" sets bits 0 and 5, a mask of
            // 0x21. After the last number pos is past the end and the loop stops.
            pos = static_cast<size_t>(end - value.c_str()) + 1;
        }
        return;
    }
    const int i = params.Find(name);
    if (i < 0) return;
    if (params.Info(i).kind == ParamKind::Text) {
        params.SetText(i, value);
        return;
    }
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // A value with trailing characters is dropped and the parameter keeps its default.
    if (end != value.c_str() && *end == '\0') params.SetNumber(i, v);
}

} // namespace

std::string FormatPlantFile(const Parameters& params, uint32_t pins) {
    std::string out;
    for (int i = 0; i < params.size(); ++i) {
        // A parameter left out is at its default again after the next load.
        if (params.IsDefault(i)) continue;
        const ParamInfo& s = params.Info(i);
        if (s.kind == ParamKind::Text) {
            out += s.name + "=" + params.Text(i) + "\n";
        } else {
            char buf[64];
            // Seventeen significant digits bring back the same double when read.
            std::snprintf(buf, sizeof buf, "%.17g", params.Number(i));
            out += s.name + "=" + buf + "\n";
        }
    }
    std::string list;
    for (int ch = 0; ch < kInputs; ++ch)
        if (pins & (1u << ch)) list += (list.empty() ? "" : ",") + std::to_string(ch);
    if (!list.empty()) out += "PINS=" + list + "\n";
    return out;
}

uint32_t ParsePlantFile(std::string_view text, Parameters& params) {
    uint32_t pins = 0;
    // Before the size check, so a text that is too large still leaves the defaults.
    params.ResetAll();
    if (text.size() > kMaxFileBytes) return 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // A last line without a newline is applied too.
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ApplyLine(line, params, pins);
        pos = nl + 1;
    }
    return pins;
}

bool SavePlantFile(const std::string& path, const Parameters& params, uint32_t pins) {
    const std::string text = FormatPlantFile(params, pins);
    return platform::HostFiles().ReplaceAtomically(path, text.data(), text.size());
}

bool LoadPlantFile(const std::string& path, Parameters& params, uint32_t& pins) {
    params.ResetAll();
    pins = 0;
    uint64_t size = 0;
    platform::HostStore& files = platform::HostFiles();
    // The size is checked before the buffer is allocated from it.
    if (files.Probe(path, size) != platform::HostStore::Kind::Regular || size > kMaxFileBytes)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    const long got = files.ReadAt(path, 0, bytes.data(), bytes.size());
    if (got < 0) return false;
    // Parses the bytes actually read, which may be fewer than the size probed.
    pins = ParsePlantFile(std::string_view(bytes.data(), static_cast<size_t>(got)), params);
    return true;
}

} // namespace plant

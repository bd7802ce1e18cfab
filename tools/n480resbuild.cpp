// n480resbuild: builds the resource database image from its sources.
//
//   n480resbuild --output FILE [--time SECONDS] [--verbose] SOURCE...
//
// Each source is one section (see resources/README.md). The sections are
// placed in directory order whatever the order of the arguments. Errors are
// printed as file:line: error: message; any error, a section given twice or a
// volume that does not fit ends the run with exit status 1 and no output.
#include "tools/resbuild/Diagnostics.h"
#include "tools/resbuild/SectionBuilder.h"
#include "tools/resbuild/SectionTable.h"
#include "tools/resbuild/VolumeBuilder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Without --time the volume is stamped 0, so the same sources give the same image whenever the
// tool runs.
struct Options {
    std::string output;
    uint32_t time = 0;
    bool verbose = false;
    std::vector<std::string> sources;
};

// Returns 2 so that callers can report and return in one statement; wrong arguments thus differ
// from a failed build, which ends with 1.
int Usage(const char* problem) {
    std::cerr << "n480resbuild: " << problem << "\n"
              << "usage: n480resbuild --output FILE [--time SECONDS] [--verbose] SOURCE...\n";
    return 2;
}

bool ParseTime(const std::string& text, uint32_t& time) {
    // Only digits may reach stoull, which would otherwise skip leading blanks and accept "-1" as a
    // huge wrapped value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long long v = std::stoull(text);
    if (text.size() > 10 || v > 0xFFFFFFFFull) return false;
    time = static_cast<uint32_t>(v);
    return true;
}

// 0 when the arguments are usable, else the usage exit status.
int ParseArguments(int argc, char** argv, Options& options) {
    // Options and sources may be mixed in any order. A repeated --output or --time replaces the
    // earlier value, while sources add up.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--output" || arg == "--time") {
            if (i + 1 >= argc) return Usage((arg + " needs a value").c_str());
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with a dash.
            const std::string value = argv[++i];
            if (arg == "--output")
                options.output = value;
            else if (!ParseTime(value, options.time))
                return Usage("--time needs seconds since 1970 (0 to 4294967295)");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to be an option and counts as a source path.
            return Usage(("unknown option " + arg).c_str());
        } else {
            options.sources.push_back(arg);
        }
    }
    if (options.output.empty()) return Usage("no --output file");
    if (options.sources.empty()) return Usage("no sources");
    return 0;
}

// Reads in binary mode so the bytes reach the lexer unchanged. An empty file sets the fail bit of
// buffer, not of in, so it reads successfully as empty text and is left for the section builder to
// report.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

// Builds every source's section; prints every diagnostic.
bool BuildSections(const Options& options, std::vector<resbuild::Section>& sections) {
    // A failed source does not stop the loop; the flag remembers it, so one run shows the errors
    // of all sources.
    bool ok = true;
    // Indexed by directory order, holds the path of the source that first supplied each section;
    // an empty string means the section is still unclaimed.
    std::vector<std::string> owner(static_cast<size_t>(resbuild::SectionCount()));
    for (const std::string& path : options.sources) {
        std::string text;
        if (!ReadFile(path, text)) {
            std::cerr << path << ": error: cannot read the file\n";
            ok = false;
            continue;
        }
        resbuild::Diagnostics diag(path);
        resbuild::Section section;
        const bool built = resbuild::BuildSection(text, diag, section);
        for (const std::string& m : diag.Messages())
            std::cerr << m << "\n";
        if (!built) {
            ok = false;
            continue;
        }
        // A reference into the table, so the assignment below claims the slot. If two sources both
        // build Tables, the second is refused with a message naming the first.
        std::string& first = owner[static_cast<size_t>(section.order)];
        if (!first.empty()) {
            std::cerr << path << ": error: section \"" << section.name << "\" is also built from "
                      << first << "\n";
            ok = false;
            continue;
        }
        first = path;
        sections.push_back(std::move(section));
    }
    // Sections are unique by now, so no two orders are equal and the unstable sort gives a single
    // result.
    std::sort(sections.begin(), sections.end(),
              [](const auto& a, const auto& b) { return a.order < b.order; });
    return ok;
}

bool WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
    // Written beside the target and renamed, so a failed run leaves no half image.
    const std::string temporary = path + ".tmp";
    {
        // A failed open needs no test of its own: the stream stays in its failed state, the write
        // does nothing and the flush below reports it.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        // Flushing before the check brings out write errors that buffering would hide until the
        // file is closed. The enclosing block then closes the file before it is renamed.
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Recomputes the layout instead of reading it from the image: sections lie back to back from the
// first block after the system area. It must therefore be given the sections in the order passed
// to BuildVolume.
void PrintMap(const std::vector<resbuild::Section>& sections) {
    int block = resbuild::VolumeGeometry::kSystemBlocks;
    for (const resbuild::Section& s : sections) {
        // Rounded up to whole blocks. For a section of 300 bytes at block 12 this gives 3, printed
        // as blocks 12-14, and the next one starts at 15.
        const int blocks = static_cast<int>((s.data.size() + 127) / 128);
        std::cout << "  " << s.name << ": " << s.members << " members, " << s.data.size()
                  << " bytes, blocks " << block << "-" << block + blocks - 1 << "\n";
        block += blocks;
    }
    std::cout << "  free: " << resbuild::VolumeGeometry::kBlocks - block << " blocks\n";
}

} // namespace

// Runs parsing, section building, volume layout and writing in turn, each only if the one before
// succeeded, so the output is not touched until the complete image exists in memory.
int main(int argc, char** argv) {
    Options options;
    if (const int status = ParseArguments(argc, argv, options); status != 0) return status;
    std::vector<resbuild::Section> sections;
    if (!BuildSections(options, sections)) return 1;
    std::vector<uint8_t> image;
    std::string error;
    if (!resbuild::BuildVolume(sections, options.time, image, error)) {
        std::cerr << "n480resbuild: error: " << error << "\n";
        return 1;
    }
    if (!WriteImage(options.output, image)) {
        std::cerr << options.output << ": error: cannot write the image\n";
        return 1;
    }
    if (options.verbose) PrintMap(sections);
    return 0;
}

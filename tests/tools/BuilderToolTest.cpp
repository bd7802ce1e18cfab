// The n480resbuild program: exit status, diagnostics and output on good and
// bad sources, and a reproducible image whatever the order of the sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The status stays -1 if the tool could not be started or did not exit normally, which matches
// none of the expected codes.
struct RunResult {
    int status = -1;
    std::string output; // standard output and error
};

// The arguments pass through a shell, so paths in them need Quote(). Error output is merged into
// the same pipe, as the diagnostics are checked there.
RunResult RunTool(const std::string& arguments) {
    RunResult result;
    const std::string command = std::string(N480_RESBUILD) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    size_t n;
    // Reads to the end before pclose(), so the tool can finish writing before its status is
    // collected.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// Works for paths without a single quote of their own.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class BuilderTool : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/n480resbuild-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the tool runs.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    fs::path dir_;
};

TEST_F(BuilderTool, AMalformedSourceFailsWithFileAndLineAndWritesNothing) {
    const fs::path good = Write("units.txt", "@section \"Gas Units\"\nEUnitDesc 200 \"PPB\" 0\n");
    const fs::path bad =
        Write("bad.txt", "@section \"Text Strings\"\n# comment\nETextString 12 \"open\n");
    const fs::path out = dir_ / "out.res";
    const RunResult r = RunTool("--output " + Quote(out) + " " + Quote(good) + " " + Quote(bad));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(bad.string() + ":3: error: unterminated string"), std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BuilderTool, OneSectionFromTwoSourcesIsAnError) {
    // Both sources are valid and their IDs differ; only the section name clashes.
    const fs::path a = Write("a.txt", "@section \"Gas Units\"\nEUnitDesc 200 \"PPB\" 0\n");
    const fs::path b = Write("b.txt", "@section \"Gas Units\"\nEUnitDesc 201 \"PPM\" 1\n");
    const RunResult r =
        RunTool("--output " + Quote(dir_ / "out.res") + " " + Quote(a) + " " + Quote(b));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("is also built from"), std::string::npos) << r.output;
}

TEST_F(BuilderTool, BadArgumentsGiveTheUsage) {
    const fs::path a = Write("a.txt", "@section \"Gas Units\"\n");
    // In turn: no output, no source, a negative time, a time of 2^32, one more than 32 bits hold,
    // and an unknown option.
    for (const std::string& args : std::vector<std::string>{
             Quote(a), "--output x", "--output x --time -5 " + Quote(a),
             "--output x --time 4294967296 " + Quote(a), "--output x --frobnicate " + Quote(a)}) {
        SCOPED_TRACE(args);
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find("usage:"), std::string::npos) << r.output;
    }
    // The arguments are well formed here, so a missing source gives 1, the status of a failed
    // build, and not 2.
    EXPECT_EQ(
        RunTool("--output " + Quote(dir_ / "x.res") + " " + Quote(dir_ / "missing.txt")).status, 1);
}

TEST_F(BuilderTool, TheImageIsTheSameWhateverTheOrderOfTheSources) {
    std::vector<std::string> sources;
    // CMakeLists.txt has the same extension but is no source. Directory order is unspecified, so
    // the list is sorted to make the two runs true opposites.
    for (const auto& e : fs::directory_iterator(N480_RESOURCE_DIR))
        if (e.path().extension() == ".txt" && e.path().filename() != "CMakeLists.txt")
            sources.push_back(Quote(e.path()));
    std::sort(sources.begin(), sources.end());
    std::string forward, backward;
    for (const std::string& s : sources)
        forward += " " + s;
    for (auto it = sources.rbegin(); it != sources.rend(); ++it)
        backward += " " + *it;

    // The time used for the built image, so that a stored time cannot make the files differ.
    const std::string time = " --time " + std::to_string(N480_RESOURCE_TIME);
    const fs::path a = dir_ / "a.res";
    const fs::path b = dir_ / "b.res";
    ASSERT_EQ(RunTool("--output " + Quote(a) + time + forward).status, 0);
    ASSERT_EQ(RunTool("--output " + Quote(b) + time + backward).status, 0);
    const std::vector<uint8_t> built = ReadAll(N480_RESOURCE_IMAGE);
    // 384 blocks of 128 bytes. This also keeps the comparisons below from passing on files that
    // are all empty.
    EXPECT_EQ(built.size(), 49152u);
    EXPECT_EQ(ReadAll(a), built);
    EXPECT_EQ(ReadAll(b), built);
}

} // namespace

// The storage files as a user meets them after something went wrong: a bit
// flipped in a file's system area or inside the settings record, a file that
// may not be written, a temporary file left by a crash; and the mode of the
// files the program creates.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <cstdlib>
#include <cstring>

#include <csignal>

#include <sys/stat.h>

using namespace std::chrono_literals;
using e2e::Ask;
using Bytes = std::vector<char>;
namespace fs = std::filesystem;

#define BOOT(booted, ...) ASSERT_EQ((booted).Boot(__VA_ARGS__), "")

namespace {

constexpr size_t kPrefixLength = 20; // "V  ddd:hh:mm  0000  "

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

unsigned U16(const Bytes& b, size_t at) {
    return static_cast<unsigned char>(b[at]) |
           static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Where the data of the file `name` starts in copy 0 of a volume image
// (directory entries from byte 32, 32 bytes each; first block at 26).
size_t RecordData(const Bytes& image, const std::string& name) {
    const unsigned blockSize = U16(image, 18);
    const unsigned entries = U16(image, 22);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = (i + 1) * 32;
        if (std::string(&image[at], strnlen(&image[at], 16)) == name)
            return static_cast<size_t>(U16(image, at + 26)) * blockSize;
    }
    return 0;
}

std::string One(e2e::LineStream& client, const std::string& line) {
    const std::vector<std::string> lines = Ask(client, line);
    return lines.size() == 1 && lines[0].size() > kPrefixLength
               ? lines[0].substr(kPrefixLength)
               : "<" + std::to_string(lines.size()) + " lines>";
}

class StorageFiles : public ::testing::Test {
protected:
    // A first run that leaves both files with O3_SAMPLE=5 stored.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "n480-storage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        e2e::BootedSim run(dir.string());
        BOOT(run);
        e2e::TcpClient host;
        ASSERT_TRUE(run.Connect(host, run.Ports().tcp1));
        ASSERT_EQ(One(host, "V O3_SAMPLE=5"), "O3_SAMPLE=5 (1 to 30) Samples");
        host.Close();
        ASSERT_EQ(run.Stop(), 0) << run.Process().Errors();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir / "config.bin", fs::perms::owner_read | fs::perms::owner_write, ec);
        fs::remove_all(dir, ec);
    }

    // Boots on the files in `dir` and answers `line` once.
    std::string BootAndAsk(e2e::BootedSim& run, const std::string& line) {
        if (!run.Boot().empty()) return "<no boot>";
        e2e::TcpClient host;
        if (!run.Connect(host, run.Ports().tcp1)) return "<no connection>";
        return One(host, line);
    }

    fs::path dir;
};

TEST_F(StorageFiles, CreatedFilesAreTheOwnersAloneAndALeftoverTemporaryGoes) {
    for (const char* name : {"config.bin", "data.bin"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    WriteFile(dir / "config.bin.tmp", Bytes(100, 'x'));
    e2e::BootedSim run(dir.string());
    EXPECT_EQ(BootAndAsk(run, "V O3_SAMPLE"), "O3_SAMPLE=5 (1 to 30) Samples");
    EXPECT_FALSE(fs::exists(dir / "config.bin.tmp"));
    EXPECT_NE(run.Process().Errors().find("config.bin.tmp"), std::string::npos);
}

// One flipped bit in the directory of copy 0, or inside the settings record:
// the file as it was is kept beside, the event is reported, and the
// instrument runs on what it can trust.
TEST_F(StorageFiles, ADamagedFileIsKeptBesideBeforeItIsRebuilt) {
    const struct {
        const char* file;
        bool settingsRecord; // else the system area
        const char* report;
        const char* warning; // W LIST NAMES shows it; null: none
    } cases[] = {
        {"config.bin", false, "file system failed its check", "WCONFIGINIT"},
        {"data.bin", false, "file system failed its check", "WDATAINIT"},
        {"config.bin", true, "CONFIG/N480 Vars-2", nullptr},
    };
    const Bytes config = ReadFile(dir / "config.bin");
    const Bytes data = ReadFile(dir / "data.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.settingsRecord ? " record" : " system area"));
        WriteFile(dir / "config.bin", config);
        WriteFile(dir / "data.bin", data);
        Bytes damaged = ReadFile(dir / c.file);
        const size_t at = c.settingsRecord ? RecordData(damaged, "N480 Vars-2") + 6 : 32 * 2 + 3;
        ASSERT_GT(at, 64u);
        damaged[at] ^= 0x10;
        WriteFile(dir / c.file, damaged);

        e2e::BootedSim run(dir.string());
        const std::string sample = BootAndAsk(run, "V O3_SAMPLE");
        const fs::path kept = dir / (std::string(c.file) + ".damaged-1");
        ASSERT_TRUE(fs::exists(kept)) << run.Process().Errors();
        EXPECT_EQ(ReadFile(kept), damaged);
        const std::string errors = run.Process().Errors();
        EXPECT_NE(errors.find(c.report), std::string::npos) << errors;
        EXPECT_NE(errors.find(kept.filename().string()), std::string::npos) << errors;
        if (c.file == std::string("config.bin")) {
            EXPECT_EQ(sample, "O3_SAMPLE=1 (1 to 30) Samples"); // back to the defaults
        }
        if (c.warning) {
            e2e::TcpClient host;
            ASSERT_TRUE(run.Connect(host, run.Ports().tcp1));
            const std::vector<std::string> names = Ask(host, "W LIST NAMES");
            bool found = false;
            for (const std::string& n : names)
                found = found || n.find(c.warning) != std::string::npos;
            EXPECT_TRUE(found) << c.warning;
        }
        // Saving again never touches the copy kept.
        e2e::TcpClient host;
        ASSERT_TRUE(run.Connect(host, run.Ports().tcp1));
        EXPECT_EQ(One(host, "V O3_SAMPLE=9"), "O3_SAMPLE=9 (1 to 30) Samples");
        host.Close();
        ASSERT_EQ(run.Stop(), 0);
        EXPECT_EQ(ReadFile(kept), damaged);
        fs::remove(kept);
    }
}

TEST_F(StorageFiles, AConfigurationThatMayNotBeWrittenIsUsedReadOnlyAndReported) {
    const Bytes before = ReadFile(dir / "config.bin");
    fs::permissions(dir / "config.bin", fs::perms::owner_read);
    e2e::BootedSim run(dir.string());
    EXPECT_EQ(BootAndAsk(run, "V O3_SAMPLE"), "O3_SAMPLE=5 (1 to 30) Samples");
    const std::string errors = run.Process().Errors();
    EXPECT_NE(errors.find("config.bin cannot be written; it is used read-only"), std::string::npos)
        << errors;
    e2e::TcpClient host;
    ASSERT_TRUE(run.Connect(host, run.Ports().tcp1));
    EXPECT_EQ(One(host, "V O3_SAMPLE=8"), "O3_SAMPLE=8 (1 to 30) Samples");
    host.Close();
    ASSERT_EQ(run.Stop(), 0);
    EXPECT_EQ(ReadFile(dir / "config.bin"), before);
    EXPECT_FALSE(fs::exists(dir / "config.bin.damaged-1"));
}

// D SAVE with its confirmation code writes the change at once: it outlives
// a run that is killed right after; a wrong code writes nothing.
TEST(StorageSave, DSaveWritesPendingChangesAtOnce) {
    // On the real clock: nothing but D SAVE may write the change before the
    // kill, so the change must stay pending (2 instrument seconds) meanwhile.
    const std::vector<std::string> realClock = {"--time-scale", "1"};
    e2e::BootedSim run;
    BOOT(run, false, realClock);
    const struct {
        const char* save;
        const char* expected;
    } cases[] = {
        {"D SAVE 4800", "O3_SAMPLE=6 (1 to 30) Samples"},
        {"D SAVE 4801", "O3_SAMPLE=6 (1 to 30) Samples"}, // the 7 is lost
        {"D SAVE", "O3_SAMPLE=6 (1 to 30) Samples"},
    };
    int value = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        e2e::TcpClient host;
        ASSERT_TRUE(run.Connect(host, run.Ports().tcp1));
        const std::string set = "V O3_SAMPLE=" + std::to_string(value);
        EXPECT_EQ(One(host, set), "O3_SAMPLE=" + std::to_string(value) + " (1 to 30) Samples");
        EXPECT_EQ(Ask(host, c.save), std::vector<std::string>{});
        run.Process().Signal(SIGKILL, 20s);
        e2e::BootedSim again(run.Process().Dir());
        BOOT(again);
        e2e::TcpClient next;
        ASSERT_TRUE(again.Connect(next, again.Ports().tcp1));
        EXPECT_EQ(One(next, "V O3_SAMPLE"), c.expected);
        ASSERT_EQ(again.Stop(), 0);
        ASSERT_EQ(run.Boot(false, realClock), "");
        value = 7;
    }
}

} // namespace

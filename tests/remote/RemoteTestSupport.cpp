/*
 * Gives the remote tests a port without hardware, along with token tables, a reply check and fixed
 * texts. A test pushes chunks and takes output while a protocol, possibly on its own thread, reads
 * and writes the same device. One mutex guards the device's state, and a condition variable wakes
 * a waiting read. The text lookup is installed globally, so installing and removing it belong
 * together.
 */
#include "RemoteTestSupport.h"
#include "tests/support/ResourceSources.h"

#include "framework/MemoryArchive.h"
#include "framework/TextLookup.h"
#include "remote/ECommandToken.h"
#include "tools/resbuild/Diagnostics.h"
#include "tools/resbuild/SectionBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace remote::test {

std::vector<uint8_t> BuiltSection(const char* file) {
    return testsupport::BuiltSection(file);
}

std::string ReplyBody(const std::string& line, char letter) {
    // For "L  001:02:03  0025  MUST LOG ON" the groups are L, 0025 and MUST LOG ON. The last group
    // uses [\s\S] because a dot would stop at a line break inside the body.
    static const std::regex prefix(R"(^(.)  \d{3}:\d{2}:\d{2}  (\d{4})  ([\s\S]*)$)");
    std::smatch m;
    if (!std::regex_match(line, m, prefix)) {
        ADD_FAILURE() << "no reply prefix: " << line;
        return {};
    }
    // A wrong letter or id fails the test but the body is still returned; only a missing prefix
    // gives an empty string.
    EXPECT_EQ(m[1].str(), std::string(1, letter)) << line;
    EXPECT_EQ(m[2].str(), "0025") << line;
    return m[3].str();
}

void LoadResourceVocabulary(TokenVocabulary& vocabulary) {
    // A failed ASSERT leaves only this function, so the calling test goes on with a vocabulary
    // that is not fully loaded.
    ASSERT_TRUE(RegisterCommandTokenClass());
    framework::MemoryArchive operators(BuiltSection("operator_tokens.txt"));
    framework::MemoryArchive keywords(BuiltSection("keyword_tokens.txt"));
    ASSERT_TRUE(vocabulary.LoadOperators(operators));
    ASSERT_TRUE(vocabulary.LoadKeywords(keywords));
}

void ScriptedDevice::Push(std::string bytes, uint32_t client) {
    std::lock_guard lock(mutex_);
    chunks_.push_back({std::move(bytes), client});
    cv_.notify_all();
}

void ScriptedDevice::SetBlocking(bool on) {
    std::lock_guard lock(mutex_);
    blocking_ = on;
    cv_.notify_all();
}

int ScriptedDevice::Read(char* buffer, int count, int timeoutMs) {
    std::unique_lock lock(mutex_);
    ++reads_;
    // Queued chunks are still handed out after Close; once they are used up, each read returns 0
    // at once.
    auto ready = [&] { return closed_ || !chunks_.empty() || !blocking_; };
    // A timeout of 0 or less means waiting without limit, so in blocking mode only a push, Close
    // or SetBlocking(false) ends the read.
    if (timeoutMs > 0)
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    else
        cv_.wait(lock, ready);
    if (chunks_.empty() || count <= 0) return 0;
    Chunk chunk = std::move(chunks_.front());
    chunks_.pop_front();
    lastClient_ = chunk.client;
    const int n = std::min(count, static_cast<int>(chunk.bytes.size()));
    std::copy_n(chunk.bytes.data(), n, buffer);
    return n;
}

int ScriptedDevice::Write(const char* buffer, int count) {
    std::lock_guard lock(mutex_);
    output_.append(buffer, static_cast<size_t>(count));
    return count;
}

void ScriptedDevice::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cv_.notify_all();
}

uint32_t ScriptedDevice::LastReadClient() const {
    std::lock_guard lock(mutex_);
    return lastClient_;
}

bool ScriptedDevice::IsClientConnected(uint32_t client) const {
    std::lock_guard lock(mutex_);
    return std::find(gone_.begin(), gone_.end(), client) == gone_.end();
}

int ScriptedDevice::WriteTo(uint32_t client, const char* buffer, int count) {
    std::lock_guard lock(mutex_);
    // The list is searched here directly because IsClientConnected would lock the same
    // non-recursive mutex again.
    if (std::find(gone_.begin(), gone_.end(), client) != gone_.end()) return 0;
    // Writes in a row to one client are noted once: writes to 1, 1, 2, 1 leave 1, 2, 1.
    if (recipients_.empty() || recipients_.back() != client) recipients_.push_back(client);
    output_.append(buffer, static_cast<size_t>(count));
    return count;
}

void ScriptedDevice::HoldClient(uint32_t /*client*/, uint32_t ms) {
    std::lock_guard lock(mutex_);
    holds_.push_back(ms);
}

std::vector<uint32_t> ScriptedDevice::Recipients() const {
    std::lock_guard lock(mutex_);
    return recipients_;
}

std::vector<uint32_t> ScriptedDevice::Holds() const {
    std::lock_guard lock(mutex_);
    return holds_;
}

void ScriptedDevice::Disconnect(uint32_t client) {
    std::lock_guard lock(mutex_);
    // A client stays gone for the life of the device, though chunks it queued earlier are still
    // read.
    gone_.push_back(client);
}

std::string ScriptedDevice::TakeOutput() {
    std::lock_guard lock(mutex_);
    std::string out;
    out.swap(output_);
    return out;
}

std::vector<std::string> ScriptedDevice::TakeLines() {
    // TakeOutput does its own locking, so no lock may be held here. The text "A\r\nB\r\nCmd> "
    // gives A and B, and the prompt is lost.
    const std::string text = TakeOutput();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

int ScriptedDevice::Reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

namespace {

const std::map<uint16_t, const char*>& Texts() {
    static const std::map<uint16_t, const char*> texts = {
        {48795, "N480"},
        {38781, "048000100"},
        {15426, "1.1.2 bld 85"},
        {10582, "N480 Calibrator"},
        {45658, "Software Rev 1.1.2 bld 85"},
        {41636, "INITIALIZING MODEM"},
        {31987, "MODEM INITIALIZED"},
        {28230, "MODEM NOT INITIALIZED"},
    };
    return texts;
}

bool LookUp(void*, uint16_t id, uint32_t, framework::EString& out) {
    const auto it = Texts().find(id);
    // Returning false leaves out untouched and tells the framework that the id has no text.
    if (it == Texts().end()) return false;
    out = it->second;
    return true;
}

} // namespace

void InstallTestTexts() {
    framework::InstallTextLookup(&LookUp, nullptr);
}

void RemoveTestTexts() {
    framework::InstallTextLookup(nullptr, nullptr);
}

} // namespace remote::test

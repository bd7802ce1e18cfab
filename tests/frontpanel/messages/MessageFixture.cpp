/*
 * Builds the message system on a manual clock and gives the tests plain views of what it drew and
 * listed. SetUp prepares only the framework, the kernel and the reply prefix; a test must call
 * Boot before it uses Manager, since the message module is created there. Row, Foreground and
 * Background read the shared window, while List sends the manager's output through a Collector and
 * returns it as lines.
 */
#include "MessageFixture.h"
#include "tests/support/ResourceSources.h"

#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "platform/Clock.h"
#include "settings/ReplyPrefix.h"
#include "settings/Settings.h"
#include "status/StatusModule.h"
#include "status/StatusOutputs.h"
#include "tools/resbuild/Diagnostics.h"
#include "tools/resbuild/SectionBuilder.h"

#include <fstream>
#include <sstream>

namespace frontpanel::messages::test {

std::vector<uint8_t> BuiltSection(const char* file) {
    return testsupport::BuiltSection(file);
}

// The mutex lets one thread write while another reads. Lines takes its copy through Text and
// splits it after the lock is released.
int Collector::Write(const char* data, int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.append(data, static_cast<size_t>(length));
    return length;
}

std::string Collector::Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

// Only text ended by CR LF counts as a line: "a\r\nb" gives just "a", and an unfinished tail is
// left out.
std::vector<std::string> Collector::Lines() {
    const std::string t = Text();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = t.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(t.substr(start, end - start));
    return lines;
}

namespace {

// Turns the letter W into "W: ", the start of the lines the tests expect, so no other setting
// shapes the prefix.
framework::EString FixedPrefix(char letter) {
    return framework::EString(letter) + ": ";
}

} // namespace

void MessageTest::SetUp() {
    platform::ResetClockForTests();
    platform::UseManualClock();
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    settings::SetReplyPrefixFn(&FixedPrefix);
}

// The sections are static, so they are built once per process and each boot reads them through new
// archives. A failed ASSERT_TRUE skips the remaining steps here but does not end the calling test.
void MessageTest::Boot(bool dataInitialised, bool configInitialised) {
    static const std::vector<uint8_t> texts = BuiltSection("text_strings.txt");
    static const std::vector<uint8_t> vars = BuiltSection("setup_variables.txt");
    static const std::vector<uint8_t> msgs = BuiltSection("disp_messages.txt");
    framework::MemoryArchive textArchive(texts), varArchive(vars), msgArchive(msgs);
    ASSERT_TRUE(LoadTextStrings(texts_, textArchive));
    ASSERT_TRUE(settings::InitSetupVariables(variables_, varArchive,
                                             std::make_unique<settings::MemoryValueStore>()));
    status::ResetOutputsForTests();
    status::InitStatusFlags(statusFlags_);
    status::CreateStatusFlags();
    status::InitMonitors();
    ASSERT_TRUE(InitDisplayMessages(messages_, msgArchive, &window));
    RaiseStartupMessages(dataInitialised, configInitialised);
}

// Releases the modules in the reverse order of Boot: messages, status flags, variables, then
// texts. The kernel is stopped first, and the framework goes last.
void MessageTest::TearDown() {
    framework::kernel::StopKernel(0);
    ShutdownDisplayMessages(messages_);
    status::ShutdownStatus(statusFlags_);
    variables_.Reset();
    ShutdownTextStrings(texts_);
    settings::SetReplyPrefixFn(nullptr);
    framework::kernel::ShutdownKernel();
    framework::ShutdownObjectFramework();
    platform::ResetClockForTests();
}

// With the hidden columns a row is 50 characters, so row 1 starts at 50; its last 10 are cut off.
std::string MessageTest::Row(int row) const {
    const std::string all =
        window.ScreenText(EANSIDisplayWindow::kAllColumns | EANSIDisplayWindow::kCharacters).Str();
    const std::string r = all.substr(static_cast<size_t>(row * 50), 50);
    return row == 0 ? r : r.substr(0, 40);
}

// A cell keeps the foreground in bits 16 to 18 and the background in bits 19 to 21, each a colour
// number from 0 to 7.
int MessageTest::Foreground(int row, int column) const {
    return static_cast<int>((window.Cell(row, column) >> 16) & 7);
}

int MessageTest::Background(int row, int column) const {
    return static_cast<int>((window.Cell(row, column) >> 19) & 7);
}

std::vector<std::string> MessageTest::List(uint32_t options, uint32_t mask) {
    Collector c;
    Manager().List(c, options, mask);
    return c.Lines();
}

} // namespace frontpanel::messages::test

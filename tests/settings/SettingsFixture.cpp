#include "SettingsFixture.h"
#include "tests/support/ResourceSources.h"

#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "tools/resbuild/Diagnostics.h"
#include "tools/resbuild/SectionBuilder.h"

#include <fstream>
#include <sstream>

namespace settings::test {

int LineCollector::Write(const char* data, int length) {
    text.append(data, static_cast<size_t>(length));
    return length;
}

std::vector<std::string> LineCollector::Lines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last CR LF is left out, so "a\r\nb" gives just "a".
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<uint8_t> BuiltDefinitions() {
    return testsupport::BuiltSection("setup_variables.txt");
}

void SettingsTest::SetUp() {
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    Start();
}

void SettingsTest::TearDown() {
    variables_.Reset();
    framework::kernel::StopKernel(0);
    framework::kernel::ShutdownKernel();
    framework::ShutdownObjectFramework();
}

void SettingsTest::Start() {
    static const std::vector<uint8_t> definitions = BuiltDefinitions();
    auto values = std::make_unique<MemoryValueStore>();
    if (!record.empty()) values->SetBytes(record);
    store = values.get();
    framework::MemoryArchive archive(definitions);
    ASSERT_TRUE(InitSetupVariables(variables_, archive, std::move(values)));
}

void SettingsTest::Restart() {
    record = store->Bytes();
    variables_.Reset();
    Start();
}

} // namespace settings::test

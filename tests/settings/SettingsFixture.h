// The fixture of the setup-variable tests: the variables defined from the
// resource source through the builder's serialisers, over a memory record.
#pragma once

#include "framework/EString.h"
#include "framework/TextOutput.h"
#include "settings/Settings.h"
#include "settings/VariableTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings::test {

// Collects printed lines.
class LineCollector : public framework::TextOutput {
public:
    int Write(const char* data, int length) override;
    std::vector<std::string> Lines() const; // without CR LF
    std::string text;
};

// The stored definitions list built from resources/setup_variables.txt.
std::vector<uint8_t> BuiltDefinitions();

class SettingsTest : public ::testing::Test {
protected:
    framework::ModuleOwner<SetupVariableList> variables_{VariablesSlot()};
    void SetUp() override;
    void TearDown() override;
    // Creates the list from the built definitions over `store` (shared with
    // the test, which keeps the store when the list is restarted).
    void Start();
    // Deletes the list and starts again over the same record.
    void Restart();

    SetupVariableList& List() { return *Variables(); }
    template <typename T> T& Var(const char* name) {
        SetupVariable* v = Variables()->FindVariable(framework::EString(name));
        EXPECT_NE(v, nullptr) << name;
        EXPECT_EQ(v->ClassId(), T::kClassId) << name;
        return *static_cast<T*>(v);
    }

    MemoryValueStore* store = nullptr; // owned by the list; survives restarts
    std::vector<uint8_t> record;       // the record carried across restarts
};

} // namespace settings::test

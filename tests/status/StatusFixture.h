// The fixture of the status tests: framework, kernel, the setup variables
// from their resource source, and the status module standing in for the
// boot steps 7, 8 and 16, with the message display recorded.
#pragma once

#include "settings/Settings.h"
#include "settings/VariableTypes.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "status/Warnings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace status::test {

// The stored definitions list built from resources/setup_variables.txt.
const std::vector<uint8_t>& BuiltDefinitions();

// Starts the framework, the kernel (on the manual clock) and the setup variables.
void StartBase(framework::ModuleOwner<settings::SetupVariableList>& variables);
void StopBase(framework::ModuleOwner<settings::SetupVariableList>& variables);

class StatusTest : public ::testing::Test {
protected:
    status::StatusOwners statusFlags_;
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    void SetUp() override;
    void TearDown() override;

    // The message display as the flags drive it.
    bool Shown(Warning w);
    int ShowCount(Warning w);

    template <typename T> T& Var(uint16_t id) {
        T* v = settings::Variables()->Find<T>(id);
        EXPECT_NE(v, nullptr) << id;
        return *v;
    }
    AppStatusFlag& Flag(Warning w) {
        AppStatusFlag* f = WarningFlag(w);
        EXPECT_NE(f, nullptr) << InfoOf(w).name;
        return *f;
    }

    std::mutex mutex;
    bool shown[kWarningCount] = {};
    int shows[kWarningCount] = {};
};

} // namespace status::test

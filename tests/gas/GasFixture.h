// A fresh start for the gas model in an empty working directory: storage on
// the built resource database (with an empty configuration), the setup
// variables, the texts, and the gas units and names loaded as at boot.
#pragma once

#include "gas/Gases.h"
#include "storage/Forward.h"
#include "tests/support/InstrumentBase.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace gastest {

class GasFixture : public ::testing::Test {
protected:
    framework::ModuleOwner<gas::GasesModule> gases_{gas::GasesSlot()};
    void SetUp() override;
    void TearDown() override;

    storage::FileSystem& Fs();
    // Sets an integer or float setup variable (its change handler runs).
    void SetInt(uint16_t id, int32_t value);
    void SetFloat(uint16_t id, float value);

private:
    testsupport::InstrumentBase base_;
};

} // namespace gastest

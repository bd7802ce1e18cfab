// The fixture of the flow tests: a fresh start in an empty directory with
// the storage volumes on the built resource database, the setup variables,
// the warning flags (their display and the standby request recorded), the
// I/O map on the simulated boards and then the flow controllers.
#pragma once

#include "flow/FlowModule.h"
#include "io/map/IOMap.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "status/Warnings.h"
#include "tests/support/InstrumentBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace flowtest {

class FlowTest : public ::testing::Test {
protected:
    framework::ModuleOwner<flow::MFControllerList> flow_{flow::ControllersSlot()};
    io::map::IOOwners io_;
    status::StatusOwners statusFlags_;
    void SetUp() override;
    void TearDown() override;

public:
    // Boot step 19 again with these factory options and environment.
    void Rebuild(int32_t factoryOptions = 0, flow::MFControllerList::Environment env = {});

    flow::MFControllerList& List() { return *flow::Controllers(); }
    flow::MFController& Dil1() { return *List().Find(flow::kDil1Code); }
    flow::MFController& Cal1() { return *List().Find(flow::kCal1Code); }

    // The drive outputs as the D command lists them ("MFC_DRIVE_1=0.0 MV").
    std::string Drive(int which);
    float DriveMv(int which);
    // Sets the flow signal of MFC_FLOW_1 or _2 on the simulated main board.
    void SetFlowSignalMv(int which, float mv);
    bool WarningActive(status::Warning w);
    bool Shown(status::Warning w);

    // The texts shown on the front panel through the environment.
    std::vector<std::string> shownTexts;
    std::atomic<int> standbys{0};
    float flowFactor = 1.0f;
    float pressure[2] = {25.0f, 25.0f}; // DIL1, CAL1
    bool diagnostic = false;

private:
    testsupport::InstrumentBase base_;
    std::mutex mutex_;
    bool shown_[status::kWarningCount] = {};
};

} // namespace flowtest

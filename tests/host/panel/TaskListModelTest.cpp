/*
 * Checks the sorting and loading of host::TaskListModel, first on fixed rows and then on the tasks
 * of a running kernel. SetRowsForTests puts rows in directly, while Load fetches them from the
 * source given to the constructor. The kernel has to be up before a task is created, and the inner
 * block ends the task and the model before the kernel shuts down.
 */
#include "host/panel/TaskListModel.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Names(const host::TaskListModel& model) {
    std::vector<std::string> names;
    for (const host::TaskRow& row : model.Rows())
        names.push_back(row.name);
    return names;
}

TEST(TaskList, SortsNumbersDescendingAndNamesAscending) {
    host::TaskListModel model;
    model.SetRowsForTests({{1, "Main", 251, 0, 0, 40, nullptr},
                           {2, "AMXTimerTask", 251, 0, 0, 900, nullptr},
                           {3, "WatchdogStrobe", 251, 0, 0, 40, nullptr}});
    // Main and WatchdogStrobe tie at 40, and the expected result keeps them in the order in which
    // they were set.
    model.SortBy(host::TaskColumn::User);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"AMXTimerTask", "Main", "WatchdogStrobe"}));
    model.SortBy(host::TaskColumn::Id);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"WatchdogStrobe", "AMXTimerTask", "Main"}));
    model.SortBy(host::TaskColumn::Name);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"AMXTimerTask", "Main", "WatchdogStrobe"}));
    EXPECT_EQ(host::TaskListModel::CellText(model.Rows()[0], host::TaskColumn::User), "900");
    EXPECT_STREQ(host::TaskListModel::Heading(3), "Current Priority");
}

TEST(TaskList, ListsTheKernelsTasksAndRefreshesThem) {
    framework::kernel::InitKernel();
    {
        framework::AMXTask task([](framework::AMXTask&, const framework::TaskMessage&) {},
                                "PanelProbe", 40, 900);
        host::TaskListModel model(host::KernelTaskRows);
        model.Load();
        ASSERT_EQ(static_cast<int>(model.Rows().size()), framework::kernel::TaskCount());
        const auto names = Names(model);
        // The kernel may list other tasks too, so the probe is looked up by name and not by
        // position.
        EXPECT_NE(std::find(names.begin(), names.end(), "PanelProbe"), names.end());
        for (const host::TaskRow& row : model.Rows()) {
            // Every row shows the same fixed priority and a user value of 0, whatever numbers the
            // task was created with.
            EXPECT_EQ(row.priority, host::TaskListModel::kHostTaskPriority);
            EXPECT_EQ(row.user, 0u);
        }
        model.Refresh();
        EXPECT_EQ(static_cast<int>(model.Rows().size()), framework::kernel::TaskCount());
    }
    framework::kernel::ShutdownKernel();
}

} // namespace

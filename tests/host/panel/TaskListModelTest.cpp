#include "host/panel/TaskListModel.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Names(const TaskListModel& model) {
    std::vector<std::string> names;
    for (const TaskRow& row : model.Rows())
        names.push_back(row.name);
    return names;
}

TEST(TaskList, SortsNumbersDescendingAndNamesAscending) {
    TaskListModel model;
    model.SetRowsForTests({{1, "Main", 251, 0, 0, 40, nullptr},
                           {2, "AMXTimerTask", 251, 0, 0, 900, nullptr},
                           {3, "WatchdogStrobe", 251, 0, 0, 40, nullptr}});
    model.SortBy(TaskColumn::User);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"AMXTimerTask", "Main", "WatchdogStrobe"}));
    model.SortBy(TaskColumn::Id);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"WatchdogStrobe", "AMXTimerTask", "Main"}));
    model.SortBy(TaskColumn::Name);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"AMXTimerTask", "Main", "WatchdogStrobe"}));
    EXPECT_EQ(TaskListModel::CellText(model.Rows()[0], TaskColumn::User), "900");
    EXPECT_STREQ(TaskListModel::Heading(3), "Current Priority");
}

TEST(TaskList, ListsTheKernelsTasksAndRefreshesThem) {
    kernel::InitKernel();
    {
        AMXTask task([](AMXTask&, const TaskMessage&) {}, "PanelProbe", 40, 900);
        TaskListModel model(KernelTaskRows);
        model.Load();
        ASSERT_EQ(static_cast<int>(model.Rows().size()), kernel::TaskCount());
        const auto names = Names(model);
        EXPECT_NE(std::find(names.begin(), names.end(), "PanelProbe"), names.end());
        for (const TaskRow& row : model.Rows()) {
            EXPECT_EQ(row.priority, TaskListModel::kHostTaskPriority);
            EXPECT_EQ(row.user, 0u);
        }
        model.Refresh();
        EXPECT_EQ(static_cast<int>(model.Rows().size()), kernel::TaskCount());
    }
    kernel::ShutdownKernel();
}

} // namespace

/*
 * Turns the kernel's task list into rows: ForEachTask is given AddRow and the result vector as its
 * context, and each call appends one row.
 */
#include "host/panel/TaskListModel.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"

namespace host {

namespace {

void AddRow(framework::AMXTask& task, void* context) {
    auto& rows = *static_cast<std::vector<TaskRow>*>(context);
    TaskRow row;
    // Counting the rows already there numbers them 1, 2, 3 in visiting order.
    row.id = static_cast<uint32_t>(rows.size() + 1);
    row.name = task.PrimaryName().Str();
    row.priority = TaskListModel::kHostTaskPriority;
    row.currentPriority = task.HostPriority();
    row.count = 0; // the host keeps no per-task counter
    row.user = task.UserTimeField();
    row.task = &task;
    rows.push_back(row);
}

} // namespace

std::vector<TaskRow> KernelTaskRows() {
    std::vector<TaskRow> rows;
    framework::kernel::ForEachTask(&AddRow, &rows);
    return rows;
}

} // namespace host

/*
 * Keeps a copy of the task rows that the source delivers. Load replaces the rows, Refresh updates
 * their changing values in place, and SortBy reorders them, so a chosen order survives a refresh
 * but is not renewed by it.
 */
#include "host/panel/TaskListModel.h"

#include <algorithm>

namespace host {

namespace {

const char* const kHeadings[TaskListModel::kColumns] = {
    "Id", "Name", "Priority", "Current Priority", "Count", "User"};

uint64_t Number(const TaskRow& row, TaskColumn column) {
    switch (column) {
    case TaskColumn::Id:
        return row.id;
    case TaskColumn::Priority:
        // The offset keeps negative priorities in order as unsigned numbers: -1 becomes 2147483646
        // and 251 becomes 2147483898.
        return static_cast<uint64_t>(static_cast<int64_t>(row.priority) + INT32_MAX);
    case TaskColumn::CurrentPriority:
        return static_cast<uint64_t>(static_cast<int64_t>(row.currentPriority) + INT32_MAX);
    case TaskColumn::Count:
        return row.count;
    case TaskColumn::User:
        return row.user;
    // SortBy compares names itself, so no number is needed here.
    case TaskColumn::Name:
        break;
    }
    return 0;
}

} // namespace

const char* TaskListModel::Heading(int column) {
    return column >= 0 && column < kColumns ? kHeadings[column] : "";
}

std::string TaskListModel::CellText(const TaskRow& row, TaskColumn column) {
    switch (column) {
    case TaskColumn::Id:
        return std::to_string(row.id);
    case TaskColumn::Name:
        return row.name;
    case TaskColumn::Priority:
        return std::to_string(row.priority);
    case TaskColumn::CurrentPriority:
        return std::to_string(row.currentPriority);
    case TaskColumn::Count:
        return std::to_string(row.count);
    case TaskColumn::User:
        return std::to_string(row.user);
    }
    return std::string();
}

void TaskListModel::Load() {
    rows_ = source_ ? source_() : std::vector<TaskRow>();
    // User reads 0 until the first Refresh brings the source's value.
    for (TaskRow& row : rows_)
        row.user = 0;
}

void TaskListModel::Refresh() {
    if (!source_) return;
    const std::vector<TaskRow> now = source_();
    for (TaskRow& row : rows_) {
        for (const TaskRow& current : now) {
            // Rows are matched by task pointer, since sorting may have moved them. A row whose
            // task is gone keeps its last values, and a new task gets no row before the next Load.
            if (current.task != row.task) continue;
            row.currentPriority = current.currentPriority;
            row.count = current.count;
            row.user = current.user;
            break;
        }
    }
}

void TaskListModel::SortBy(TaskColumn column) {
    if (column == TaskColumn::Name) {
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const TaskRow& a, const TaskRow& b) { return a.name < b.name; });
        return;
    }
    std::stable_sort(rows_.begin(), rows_.end(), [column](const TaskRow& a, const TaskRow& b) {
        // A strict comparison is required by stable_sort; with >= equal rows would break its
        // ordering rule.
        return Number(a, column) > Number(b, column);
    });
}

} // namespace host

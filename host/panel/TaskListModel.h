// TaskListModel: the rows of the "System Threads" list, one per kernel task,
// with their refresh and sorting by a column heading. No toolkit inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AMXTask;

struct TaskRow {
    uint32_t id = 0; // position in the kernel's task list, from 1
    std::string name;
    int priority = 0;
    int currentPriority = 0;
    uint32_t count = 0;
    uint32_t user = 0;             // processor time field of the task's thread
    const AMXTask* task = nullptr; // identity only; never followed
};

enum class TaskColumn { Id, Name, Priority, CurrentPriority, Count, User };

class TaskListModel {
public:
    static constexpr int kColumns = 6;
    // What every task shows as its priority on the host.
    static constexpr int kHostTaskPriority = 251;

    static const char* Heading(int column);
    static std::string CellText(const TaskRow& row, TaskColumn column);

    // One row per task of the kernel's list, in list order; User starts at 0.
    void Load();
    // Re-reads Current Priority, Count and User of every row whose task is
    // still in the kernel's list.
    void Refresh();
    // Numbers descending, names ascending; equal rows keep their order.
    void SortBy(TaskColumn column);

    const std::vector<TaskRow>& Rows() const { return rows_; }
    void SetRowsForTests(std::vector<TaskRow> rows) { rows_ = std::move(rows); }

private:
    std::vector<TaskRow> rows_;
};

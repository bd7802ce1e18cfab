// TaskListModel: the rows of the "System Threads" list, one per kernel task,
// with their refresh and sorting by a column heading. No toolkit inside, and
// nothing of the kernel but through its source.
#pragma once

#include "framework/Forward.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct TaskRow {
    uint32_t id = 0; // position in the kernel's task list, from 1
    std::string name;
    int priority = 0;
    int currentPriority = 0;
    uint32_t count = 0;
    uint32_t user = 0;                        // processor time field of the task's thread
    const framework::AMXTask* task = nullptr; // identity only; never followed
};

enum class TaskColumn { Id, Name, Priority, CurrentPriority, Count, User };

// The tasks as they stand, one row each in list order, with their current
// values; the list reads its rows from one.
using TaskSource = std::function<std::vector<TaskRow>()>;

// The kernel's task list as rows (in the program, not in a loaded window).
std::vector<TaskRow> KernelTaskRows();

class TaskListModel {
public:
    static constexpr int kColumns = 6;
    // What every task shows as its priority on the host.
    static constexpr int kHostTaskPriority = 251;

    explicit TaskListModel(TaskSource source = {}) : source_(std::move(source)) {}

    static const char* Heading(int column);
    static std::string CellText(const TaskRow& row, TaskColumn column);

    // One row per task of the source, in its order; User starts at 0.
    void Load();
    // Re-reads Current Priority, Count and User of every row whose task the
    // source still lists.
    void Refresh();
    // Numbers descending, names ascending; equal rows keep their order.
    void SortBy(TaskColumn column);

    const std::vector<TaskRow>& Rows() const { return rows_; }
    void SetRowsForTests(std::vector<TaskRow> rows) { rows_ = std::move(rows); }

private:
    TaskSource source_;
    std::vector<TaskRow> rows_;
};

} // namespace host

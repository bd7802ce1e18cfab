// TaskListDialog: the "System Threads" list of the kernel's tasks, refreshed
// every second and sorted by a click on a column heading.
#pragma once

#include "host/panel/TaskListModel.h"

#include <QDialog>
#include <QTimer>

class QTreeWidget;

namespace window {

class TaskListDialog : public QDialog {
public:
    static constexpr int kRefreshMs = 1000;

    explicit TaskListDialog(host::TaskSource source, QWidget* parent = nullptr);
    QTreeWidget* List() const { return list_; }
    void SortBy(int column);
    void RefreshValues();

private:
    void Fill();

    host::TaskListModel model_;
    QTreeWidget* list_ = nullptr;
    QTimer refresh_;
};

} // namespace window

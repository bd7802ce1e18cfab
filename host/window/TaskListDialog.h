// TaskListDialog: the "System Threads" list of the kernel's tasks, refreshed
// every second and sorted by a click on a column heading.
#pragma once

#include "host/panel/TaskListModel.h"

#include <QDialog>
#include <QTimer>

class QTreeWidget;

class TaskListDialog : public QDialog {
public:
    static constexpr int kRefreshMs = 1000;

    explicit TaskListDialog(TaskSource source, QWidget* parent = nullptr);
    QTreeWidget* List() const { return list_; }
    void SortBy(int column);
    void RefreshValues();

private:
    void Fill();

    TaskListModel model_;
    QTreeWidget* list_ = nullptr;
    QTimer refresh_;
};

/*
 * Shows the task model as a table that follows the model's row order. A heading click or the timer
 * changes the model first, and Fill then copies its rows into the tree. The tree's own sorting
 * stays off, so item r always stands for model row r.
 */
#include "host/window/TaskListDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace window {

TaskListDialog::TaskListDialog(host::TaskSource source, QWidget* parent)
    : QDialog(parent), model_(std::move(source)) {
    setWindowTitle("System Threads");
    resize(620, 418);
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setColumnCount(host::TaskListModel::kColumns);
    QStringList headings;
    for (int c = 0; c < host::TaskListModel::kColumns; ++c)
        headings << host::TaskListModel::Heading(c);
    list_->setHeaderLabels(headings);
    // sectionClicked is emitted only for clickable sections.
    list_->header()->setSectionsClickable(true);
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    const int width = (620 - 24 - 15) / host::TaskListModel::kColumns;
    for (int c = 0; c < host::TaskListModel::kColumns; ++c)
        list_->setColumnWidth(c, width);

    // The first load happens before the timer starts, so the list is not blank for its first
    // second.
    model_.Load();
    Fill();
    connect(&refresh_, &QTimer::timeout, this, [this] { RefreshValues(); });
    refresh_.start(kRefreshMs);
}

void TaskListDialog::SortBy(int column) {
    // The column is cast to an enum below, so it has to be in range first.
    if (column < 0 || column >= host::TaskListModel::kColumns) return;
    model_.SortBy(static_cast<host::TaskColumn>(column));
    Fill();
}

void TaskListDialog::RefreshValues() {
    model_.Refresh();
    Fill();
}

// Reuses the items and adds or removes only the difference at the end. A selection therefore stays
// with the row position, not with the task shown there.
void TaskListDialog::Fill() {
    const auto& rows = model_.Rows();
    while (list_->topLevelItemCount() > static_cast<int>(rows.size()))
        delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
    while (list_->topLevelItemCount() < static_cast<int>(rows.size()))
        list_->addTopLevelItem(new QTreeWidgetItem());
    for (size_t r = 0; r < rows.size(); ++r) {
        QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(r));
        for (int c = 0; c < host::TaskListModel::kColumns; ++c) {
            const std::string text =
                host::TaskListModel::CellText(rows[r], static_cast<host::TaskColumn>(c));
            item->setText(c, QString::fromStdString(text));
            item->setTextAlignment(c, c == 1 ? Qt::AlignLeft : Qt::AlignRight);
        }
    }
}

} // namespace window

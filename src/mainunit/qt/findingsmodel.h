// The findings' table of the window's commands as a Qt item model, for the QTableView of the
// findings' tab: it reads the cells of the rows in view from the commands' FindingsTable.
#pragma once

#include <QAbstractTableModel>

namespace cvr30 {

class WindowCommands;

class FindingsModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit FindingsModel(WindowCommands& commands, QObject* parent = nullptr);

    /// The table's rows or their order changed: every view reads them anew.
    void Refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The cell's text; its tip is the text as well, for a cell too narrow to show it whole.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    WindowCommands& commands_;
};

}  // namespace cvr30

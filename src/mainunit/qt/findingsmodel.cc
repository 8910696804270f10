#include "mainunit/qt/findingsmodel.h"

#include "mainunit/windowcommands.h"

namespace cvr30 {

FindingsModel::FindingsModel(WindowCommands& commands, QObject* parent)
    : QAbstractTableModel(parent), commands_(commands) {}

void FindingsModel::Refresh() {
    beginResetModel();
    endResetModel();
}

int FindingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(commands_.Table().RowCount());
}

int FindingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FindingsTable::ColumnCount);
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    return QString::fromStdString(commands_.Table().Cell(
        static_cast<std::size_t>(index.row()), static_cast<FindingsTable::Column>(index.column())));
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    const std::string_view title =
        FindingsTable::Title(static_cast<FindingsTable::Column>(section));
    return QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
}

}  // namespace cvr30

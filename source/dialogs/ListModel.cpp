/*
 * Serves a StringList to a view and wraps each change in the notices Qt requires, so the view's
 * row count never disagrees with the list. Moves keep the number of rows and are reported as
 * changed text; only appending, removing and clearing alter the count.
 */
#include "source/dialogs/ListModel.h"

#include <vector>

namespace source {

ListModel::ListModel(coms::StringList& list, QObject* parent) : QAbstractListModel(parent), list_(list) {}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.count());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || static_cast<size_t>(index.row()) >= list_.count()) return {};
    size_t row = static_cast<size_t>(index.row());
    return QString::fromStdString(numberedLine(row, list_.entry(row)));
}

QModelIndexList ListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                 Qt::MatchFlags flags) const {
    if (role != Qt::DisplayRole || (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith)
        return QAbstractListModel::match(start, role, value, hits, flags);
    QModelIndexList found;
    const QString text = value.toString();
    const Qt::CaseSensitivity sensitivity = flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int rows = rowCount(), first = start.isValid() ? start.row() : 0;
    // With five rows and a start at 3, wrapping visits 3, 4, 0, 1, 2; otherwise only 3 and 4. An
    // empty list scans nothing, so the modulo by zero is never reached.
    const int scanned = flags & Qt::MatchWrap ? rows : rows - first;
    for (int k = 0; k < scanned && (hits < 0 || found.size() < hits); ++k) {
        int row = (first + k) % rows;
        QString path = QString::fromStdString(list_.entry(static_cast<size_t>(row)));
        if (path.startsWith(text, sensitivity)) found.append(index(row));
    }
    return found;
}

bool ListModel::append(std::string_view path) {
    // Tested before the insertion is announced, since an announced row has to appear.
    if (!coms::StringList::fits(path)) return false;
    int row = rowCount();
    beginInsertRows({}, row, row);
    list_.append(path);
    endInsertRows();
    return true;
}

Redrawn ListModel::move(ListBoxState& state, Redrawn (*command)(ListBoxState&)) {
    Redrawn lines = command(state);
    redraw(lines);
    return lines;
}

size_t ListModel::removeSelectedLines(ListBoxState& state) {
    // Taken before the move changes the state, because the answer is the first row as it was
    // selected. For A to E with B and D selected, the move gives A C E B D, rows 3 to 4 go, and
    // the answer is 1.
    std::vector<size_t> selected = state.selection();
    size_t n = list_.count(), s = selected.size();
    if (s == 0) return n;
    // Bottom is shown as a change of the lines it moved; then only the last s rows are left to go.
    move(state, moveBottom);
    beginRemoveRows({}, static_cast<int>(n - s), static_cast<int>(n - 1));
    removeSelected(state);
    endRemoveRows();
    return selected.front();
}

void ListModel::removeAll() {
    // A reset also makes the view drop its selection.
    beginResetModel();
    list_.clear();
    endResetModel();
}

void ListModel::redraw(Redrawn lines) {
    if (lines.any())
        emit dataChanged(index(static_cast<int>(lines.first)), index(static_cast<int>(lines.last)), {Qt::DisplayRole});
}

}  // namespace source

// One list box of the list dialog as a model over the section's StringList.
//
// Each line's "%3d  %s" text is made when the view asks for it, and every change tells the
// view only the lines it touched, so opening a list, moving and removing entries cost what
// changes and what shows, not the whole list. The StringList stays the one copy of the
// entries; every change to it while a view shows it goes through this model.
#pragma once

#include <QAbstractListModel>
#include <string_view>

#include "coms/config/StringList.h"
#include "source/editor/ListEdit.h"

namespace source {

class ListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    ListModel(coms::StringList& list, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Type-ahead looks at the paths, not at the numbers before them: the leading blanks of
    // "  1  /a" would otherwise make Space jump to the next line as well.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

    coms::StringList& list() const { return list_; }
    // A new last line; false (nothing added) when the list refuses the path.
    bool append(std::string_view path);
    // Runs a move command on the list and redraws the lines it changed.
    Redrawn move(ListBoxState& state, Redrawn (*command)(ListBoxState&));
    // "Remove": the selected entries go; answers the line to scroll to (see removeSelected).
    size_t removeSelectedLines(ListBoxState& state);
    void removeAll();

private:
    void redraw(Redrawn lines);

    coms::StringList& list_;
};

}  // namespace source

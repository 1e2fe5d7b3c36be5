#pragma once

// The main window's controls, for the tests and benchmarks that look at them or
// drive them as a user would. Header only.

#include "main_window/fquorv.h"
#include "main_window/lists.h"
#include "richtext/rich_text_box.h"
#include "shell/picture_button.h"

#include <QLabel>

namespace quorv::testing
{

// The main window's controls, which it keeps to itself, found by their object names
// for the tests that look at them or drive them as a user would.
struct MainWindowParts {
    PictureButton *B[16];
    QLabel *zL[3];
    AutoSizeLabel *L[2];
    ChoiceList *LM[2];
    SpellList *LS[2];
    RichTextBox *R;
};

inline MainWindowParts ui(const fQUORV &f)
{
    MainWindowParts parts{};
    auto find = [&f]<typename T>(T *&control, const QString &name) {
        control = f.findChild<T *>(name, Qt::FindDirectChildrenOnly);
        if (!control)
            qFatal("main window without control %s", qPrintable(name));
    };
    for (int i = 0; i < 16; ++i)
        find(parts.B[i], QStringLiteral("B%1").arg(i));
    for (int i = 0; i < 3; ++i)
        find(parts.zL[i], QStringLiteral("zL%1").arg(i));
    for (int i = 0; i < 2; ++i) {
        find(parts.L[i], QStringLiteral("L%1").arg(i));
        find(parts.LM[i], QStringLiteral("LM%1").arg(i));
        find(parts.LS[i], QStringLiteral("LS%1").arg(i));
    }
    find(parts.R, QStringLiteral("R"));
    return parts;
}

// The rows of any of the four lists, read through its model: the spell lists hold
// their rows as plain values, the game and character lists as items.
inline int rowsOf(const QListView *list)
{
    return list->model()->rowCount();
}

inline QModelIndex indexAt(const QListView *list, int row)
{
    return list->model()->index(row, 0);
}

// The name a row shows.
inline QString textAt(const QListView *list, int row)
{
    return indexAt(list, row).data().toString();
}

inline bool isSelectedAt(const QListView *list, int row)
{
    return list->selectionModel()->isRowSelected(row, QModelIndex());
}

// Where a row is drawn, in the list's viewport.
inline QRect rectAt(const QListView *list, int row)
{
    return list->visualRect(indexAt(list, row));
}

// The current row when it is selected, else -1.
inline int selectedRowOf(const QListView *list)
{
    const QModelIndex current = list->currentIndex();
    return current.isValid() && list->selectionModel()->isSelected(current) ? current.row() : -1;
}

// A row as the tests write it: its text, and for a character four tabs and the
// game it carries.
inline QString entryAt(const QListView *list, int row)
{
    const QModelIndex index = indexAt(list, row);
    const QVariant game = index.data(GameRole);
    if (!game.isValid())
        return index.data().toString();
    return index.data().toString() + QStringLiteral("\t\t\t\t") + game.toString();
}

// A list item as the tests write it: its text, and for a character four tabs and
// the game it carries.
inline QString entryOf(const QListWidgetItem *item)
{
    const QVariant game = item->data(GameRole);
    if (!game.isValid())
        return item->text();
    return item->text() + QStringLiteral("\t\t\t\t") + game.toString();
}

} // namespace quorv::testing

#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QList>
#include <QListView>
#include <QListWidget>
#include <QStyledItemDelegate>

#include <functional>

#include "store/records.h"

namespace quorv
{

// What the items of the lists carry besides their text: a spell's number, a
// character's game.
enum ItemRole : int { NumberRole = Qt::UserRole, GameRole };

// The focus mark of a list that has the focus: a ring along its current item (along
// its inside when it has none) in a light or dark gold, whichever stands out more
// against the item's ground.
void paintFocusRing(QListView *list);

// Letters typed in a list, gathered into one search until a pause of a second.
class TypeAhead
{
public:
    // Adds what was typed and returns the whole search; an empty text, or a
    // pause of a second since the last key, starts a new search.
    QString add(const QString &text);

private:
    QString m_typed;
    QElapsedTimer m_lastKey;
};

// The row of the first item whose name (its display text) begins with `typed` in the
// French order, without regard to case or accents, in a list kept in that order; -1
// if none.
int firstRowStartingWith(const QAbstractItemModel *rows, const QString &typed);

// The game and character lists (a character item carries its game as GameRole
// data): they report a choice on every click on an item
// (the selected one included), on every keyboard move of the selection and on
// Return.
class ChoiceList : public QListWidget
{
    Q_OBJECT
public:
    explicit ChoiceList(QWidget *parent);

    // The selected item, or none.
    QListWidgetItem *selectedItem() const;
    // Replaces the items through `fill`, keeping the selected one (by its name) and
    // the scroll position; reports no choice. A selected item renamed (renamedFrom
    // to renamedTo) stays selected under its new name.
    void refill(const std::function<void()> &fill, const QString &renamedFrom = QString(),
                const QString &renamedTo = QString());

    // Typing letters selects the first item whose name begins with them.
    void keyboardSearch(const QString &search) override;

signals:
    void chosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // An item selected from outside the list's own clicks and keys (assistive
    // technology's select action) becomes the current one and is chosen.
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    TypeAhead m_typeAhead;
};

// Shows an item's name on one line (a control character stored in it shows as a
// space) and, when the name does not fit the list's width, gives it a tooltip with
// the whole name.
class NameDelegate : public QStyledItemDelegate
{
public:
    explicit NameDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

    // A name too wide for the list is shown in a font made smaller, down to what
    // still reads, until it fits, rather than cut: for names short enough to be
    // read whole, such as the games'. Names that fit keep the list's font.
    void setShrinkToFit(bool on) { m_shrinkToFit = on; }

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    // The option an item is painted with: its shown text and the font it is shown in.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // No wider than the list shows: a longer name is cut with "…".
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // The tooltip of the item: its whole name when the list cuts it, else none.
    QString toolTipFor(const QAbstractItemView *view, const QStyleOptionViewItem &option,
                       const QModelIndex &index) const;

protected:
    // The name that an item's text stands for.
    virtual QString nameOf(const QString &text) const { return text; }

private:
    bool m_shrinkToFit = false;
};

// The rows of a spell list as plain values, in the list's order: a game's spells
// are tens of thousands, and an item object for each would freeze the window while
// it fills. Each row shows its spell's name and carries its number as NumberRole.
class SpellModel : public QAbstractListModel
{
public:
    explicit SpellModel(QObject *parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces all rows at once, in the order given.
    void setSpells(QList<SpellRef> spells);
    void insertSpell(int row, const SpellRef &spell);
    const QList<SpellRef> &spells() const { return m_spells; }

private:
    QList<SpellRef> m_spells;
};

// A spell list, kept in the French order of names (ties by number); each row
// carries its spell's number as NumberRole data. Reports a double click of the
// left button, on an item or not.
class SpellList : public QListView
{
    Q_OBJECT
public:
    explicit SpellList(QWidget *parent);

    // Replaces the rows with spells given in list order (the store's order).
    void fillSorted(const QList<SpellRef> &spells);
    // The same, keeping the selected spells (by number), the current one and the
    // scroll position, for a list brought up to date under the user's eyes.
    void refill(const QList<SpellRef> &spells);
    // Adds one spell where the order puts it; returns its row.
    int addSpell(const QString &name, int num);

    int count() const { return int(m_model->spells().size()); }
    // The spell of a row (0 to count() - 1).
    const SpellRef &spellAt(int row) const { return m_model->spells()[row]; }
    // The numbers of all rows, in the list's order.
    QList<int> numbers() const;
    // The first row of the spell numbered `number`, or -1.
    int rowOf(int number) const;
    // The row the keys stand on, selected or not; -1 when none.
    int currentRow() const;
    // Makes a row the current and only selected one, as a click on it does.
    void setCurrentRow(int row);
    // The current row when it is selected (a list may have a current row that is
    // not), else -1.
    int selectedRow() const;
    bool isRowSelected(int row) const;
    // Where a row is drawn, in the viewport's coordinates.
    QRect rowRect(int row) const;
    void scrollToRow(int row, ScrollHint hint = EnsureVisible);

    // Typing letters selects the first spell whose name begins with them.
    void keyboardSearch(const QString &search) override;

signals:
    // A double click of the left button, or Return.
    void doubleClickedAnywhere();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Return and Enter do what a double click does.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // An item selected from outside (assistive technology) becomes the current one,
    // which Return acts on.
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    QModelIndex indexOfRow(int row) const { return m_model->index(row, 0); }

    SpellModel *m_model;
    TypeAhead m_typeAhead;
    bool m_restoring = false;
};

} // namespace quorv

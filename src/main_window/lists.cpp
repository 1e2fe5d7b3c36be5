#include "main_window/lists.h"

#include "shell/accessibility.h"
#include "shell/fitted_font.h"

#include "shell/shown_names.h"
#include "store/french_order.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quorv
{

QString TypeAhead::add(const QString &text)
{
    constexpr qint64 kPauseMs = 1000;
    if (text.isEmpty() || !m_lastKey.isValid() || m_lastKey.elapsed() >= kPauseMs)
        m_typed.clear();
    m_typed += text;
    m_lastKey.start();
    return m_typed;
}

int firstRowStartingWith(const QAbstractItemModel *rows, const QString &typed)
{
    if (typed.isEmpty() || !rows)
        return -1;
    auto nameAt = [rows](int row) { return rows->index(row, 0).data().toString(); };
    // The list is in French order: the names that begin with `typed` follow
    // one another, from the first name that does not sort before it.
    const int count = rows->rowCount();
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (frenchPrimaryCompare(nameAt(mid), typed) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < count && frenchStartsWith(nameAt(lo), typed))
        return lo;
    return -1;
}

namespace
{

// The relative luminance of a colour, as contrast ratios count it.
double luminance(const QColor &colour)
{
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// If an item chosen from outside the list's clicks and keys is selected while
// another is current, that item becomes the current one; true then.
bool followOutsideSelection(QAbstractItemView *list, const QItemSelection &selected)
{
    const QModelIndexList indexes = selected.indexes();
    if (indexes.size() != 1 || indexes.first() == list->currentIndex())
        return false;
    list->selectionModel()->setCurrentIndex(indexes.first(), QItemSelectionModel::NoUpdate);
    return true;
}

} // namespace

void paintFocusRing(QListView *list)
{
    if (!focusShown(list))
        return;
    const QModelIndex current = list->currentIndex();
    const QRect place = current.isValid() ? list->visualRect(current) : list->viewport()->rect();
    const QColor ground = current.isValid() && list->selectionModel()->isSelected(current)
                              ? list->palette().color(QPalette::Active, QPalette::Highlight)
                              : list->palette().color(QPalette::Base);
    // One of the two tones is always at least 3.6:1 against any ground.
    const QColor light(255, 236, 160);
    const QColor dark(60, 34, 0);
    QPainter p(list->viewport());
    p.setPen(QPen(contrast(light, ground) >= contrast(dark, ground) ? light : dark, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(place).adjusted(1, 1, -1, -1));
}

namespace
{

// Selects the row found for what was typed, as a click would.
void selectTyped(QListView *list, TypeAhead &typeAhead, const QString &search)
{
    const int row = firstRowStartingWith(list->model(), typeAhead.add(search));
    if (row < 0)
        return;
    const QModelIndex found = list->model()->index(row, 0);
    list->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(found);
}

} // namespace

namespace
{

// A name too long for the list's width is cut with "…" and read whole in its
// tooltip: no list scrolls sideways.
void showNamesCut(QListView *list)
{
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    list->setResizeMode(QListView::Adjust);
    list->setItemDelegate(new NameDelegate(list));
}

} // namespace

ChoiceList::ChoiceList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    showNamesCut(this);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit chosen();
    });
}

namespace
{

// The current item when it is selected: a list may have a current item that is not.
QListWidgetItem *selectedItemOf(const QListWidget *list)
{
    QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

} // namespace

QListWidgetItem *ChoiceList::selectedItem() const
{
    return selectedItemOf(this);
}

void ChoiceList::refill(const std::function<void()> &fill, const QString &renamedFrom,
                        const QString &renamedTo)
{
    const QListWidgetItem *before = selectedItem();
    QString selected = before ? before->text() : QString();
    if (before && !renamedFrom.isEmpty() && selected == renamedFrom)
        selected = renamedTo;
    const int scrolled = verticalScrollBar()->value();
    {
        // Filling reports no choice: the user chose nothing.
        const QSignalBlocker quiet(this);
        fill();
        if (before) {
            for (int row = 0; row < count(); ++row) {
                if (item(row)->text() == selected) {
                    setCurrentRow(row);
                    break;
                }
            }
        }
    }
    verticalScrollBar()->setValue(scrolled);
}

void ChoiceList::keyboardSearch(const QString &search)
{
    selectTyped(this, m_typeAhead, search);
}

void ChoiceList::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    paintFocusRing(this);
}

void ChoiceList::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListWidget::selectionChanged(selected, deselected);
    if (followOutsideSelection(this, selected))
        emit chosen();
}

void ChoiceList::keyPressEvent(QKeyEvent *event)
{
    // Return chooses the item the keys stand on, as a click on it does, the one
    // already chosen included.
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (QListWidgetItem *current = currentItem(); current && !event->isAutoRepeat()) {
            {
                const QSignalBlocker quiet(this);
                setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
            }
            emit chosen();
        }
        return;
    }
    QListWidgetItem *before = selectedItem();
    QListWidget::keyPressEvent(event);
    QListWidgetItem *after = selectedItem();
    if (after && after != before)
        emit chosen();
}

QString NameDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    return QStyledItemDelegate::displayText(names::shown(nameOf(value.toString())), locale);
}

void NameDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *view = qobject_cast<const QAbstractItemView *>(option->widget);
    if (!m_shrinkToFit || !view)
        return;
    // The room the style gives the text: the item's width, no wider than the list
    // shows, less the margin the style leaves on each side of the text.
    int width = view->viewport()->width();
    if (option->rect.width() > 0)
        width = qMin(width, option->rect.width());
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = width - 2 * margin;
    // As the labels above the lists fit their names; 4 points is the least that still reads.
    const QFont shown = fittedFont(option->font, 4, [&](const QFontMetrics &metrics) {
        return metrics.horizontalAdvance(option->text) <= room;
    });
    if (shown != option->font) {
        option->font = shown;
        option->fontMetrics = QFontMetrics(shown);
    }
}

QSize NameDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        size.setWidth(qMin(size.width(), view->viewport()->width()));
    return size;
}

QString NameDelegate::toolTipFor(const QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (!view || !index.isValid())
        return QString();
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QRect room =
        view->style()->subElementRect(QStyle::SE_ItemViewItemText, &item, view->viewport());
    // The style leaves a margin on each side of the text inside that room.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int visible = qMin(room.right(), view->viewport()->width() - 1) - room.left() + 1;
    // A name made smaller to fit reads whole, but small: its tooltip shows it at ease.
    const bool madeSmaller = item.font.pointSizeF() < option.font.pointSizeF();
    if (!madeSmaller && item.fontMetrics.horizontalAdvance(item.text) <= visible - 2 * margin)
        return QString();
    return names::plainToolTip(nameOf(index.data().toString()));
}

bool NameDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                             const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipFor(view, option, index);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view ? view->viewport() : nullptr, option.rect);
    return true;
}

int SpellModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_spells.size());
}

QVariant SpellModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_spells.size())
        return QVariant();
    const SpellRef &spell = m_spells[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return spell.name;
    case NumberRole:
        return spell.num;
    default:
        return QVariant();
    }
}

Qt::ItemFlags SpellModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void SpellModel::setSpells(QList<SpellRef> spells)
{
    beginResetModel();
    m_spells = std::move(spells);
    endResetModel();
}

void SpellModel::insertSpell(int row, const SpellRef &spell)
{
    beginInsertRows(QModelIndex(), row, row);
    m_spells.insert(row, spell);
    endInsertRows();
}

SpellList::SpellList(QWidget *parent) : QListView(parent), m_model(new SpellModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    showNamesCut(this);
}

void SpellList::fillSorted(const QList<SpellRef> &spells)
{
    // One reset for all rows: the view lays them out once, from their one height.
    m_model->setSpells(spells);
}

void SpellList::refill(const QList<SpellRef> &spells)
{
    QSet<int> selected;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        selected.insert(index.data(NumberRole).toInt());
    const QModelIndex currentBefore = currentIndex();
    const int current = currentBefore.isValid() ? currentBefore.data(NumberRole).toInt() : -1;
    const int scrolled = verticalScrollBar()->value();
    fillSorted(spells);
    // The selection put back is the list's own, not a choice from outside.
    const QScopedValueRollback restoring(m_restoring, true);
    if (!selected.isEmpty() || current >= 0) {
        const QList<SpellRef> &rows = m_model->spells();
        for (int row = 0; row < rows.size(); ++row) {
            const int num = rows[row].num;
            if (num == current)
                selectionModel()->setCurrentIndex(
                    indexOfRow(row), selected.contains(num) ? QItemSelectionModel::ClearAndSelect
                                                            : QItemSelectionModel::NoUpdate);
            else if (selected.contains(num))
                selectionModel()->select(indexOfRow(row), QItemSelectionModel::Select);
        }
    }
    // The rows are laid out before the scroll position is put back, so that it
    // counts in the new rows.
    doItemsLayout();
    verticalScrollBar()->setValue(scrolled);
}

int SpellList::addSpell(const QString &name, int num)
{
    // Binary search for the first row that sorts after the new one.
    const SpellRef added{num, name};
    const QList<SpellRef> &rows = m_model->spells();
    const auto after = std::upper_bound(rows.begin(), rows.end(), added, spellBefore);
    const int row = int(after - rows.begin());
    m_model->insertSpell(row, added);
    return row;
}

QList<int> SpellList::numbers() const
{
    QList<int> result;
    result.reserve(count());
    for (const SpellRef &spell : m_model->spells())
        result.append(spell.num);
    return result;
}

int SpellList::rowOf(int number) const
{
    const QList<SpellRef> &rows = m_model->spells();
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row].num == number)
            return row;
    return -1;
}

int SpellList::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SpellList::setCurrentRow(int row)
{
    selectionModel()->setCurrentIndex(indexOfRow(row), QItemSelectionModel::ClearAndSelect);
}

int SpellList::selectedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

bool SpellList::isRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, QModelIndex());
}

QRect SpellList::rowRect(int row) const
{
    return visualRect(indexOfRow(row));
}

void SpellList::scrollToRow(int row, ScrollHint hint)
{
    scrollTo(indexOfRow(row), hint);
}

void SpellList::keyboardSearch(const QString &search)
{
    selectTyped(this, m_typeAhead, search);
}

void SpellList::keyPressEvent(QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (event->isAutoRepeat())
            return;
        // The row the keys stand on is the one acted on, chosen or not yet.
        if (const QModelIndex current = currentIndex();
            current.isValid() && !selectionModel()->isSelected(current))
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        emit doubleClickedAnywhere();
        return;
    }
    QListView::keyPressEvent(event);
}

void SpellList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    paintFocusRing(this);
}

void SpellList::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (!m_restoring)
        followOutsideSelection(this, selected);
}

void SpellList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    // Only the left button teaches or forgets a spell.
    if (event->button() == Qt::LeftButton)
        emit doubleClickedAnywhere();
}

} // namespace quorv

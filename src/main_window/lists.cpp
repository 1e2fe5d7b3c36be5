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

int firstRowStartingWith(const QListWidget *list, const QString &typed)
{
    if (typed.isEmpty())
        return -1;
    // The list is in French order: the names that begin with `typed` follow
    // one another, from the first name that does not sort before it.
    int lo = 0, hi = list->count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (frenchPrimaryCompare(list->item(mid)->text(), typed) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < list->count() && frenchStartsWith(list->item(lo)->text(), typed))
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
bool followOutsideSelection(QListWidget *list, const QItemSelection &selected)
{
    const QModelIndexList indexes = selected.indexes();
    if (indexes.size() != 1 || indexes.first() == list->currentIndex())
        return false;
    list->selectionModel()->setCurrentIndex(indexes.first(), QItemSelectionModel::NoUpdate);
    return true;
}

} // namespace

void paintFocusRing(QListWidget *list)
{
    if (!focusShown(list))
        return;
    const QListWidgetItem *current = list->currentItem();
    const QRect place = current ? list->visualItemRect(current) : list->viewport()->rect();
    const QColor ground = current && current->isSelected()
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
void selectTyped(QListWidget *list, TypeAhead &typeAhead, const QString &search)
{
    const int row = firstRowStartingWith(list, typeAhead.add(search));
    if (row < 0)
        return;
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
}

} // namespace

namespace
{

// A name too long for the list's width is cut with "…" and read whole in its
// tooltip: no list scrolls sideways.
void showNamesCut(QListWidget *list)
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

SpellList::SpellList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    showNamesCut(this);
}

void SpellList::fillSorted(const QList<SpellRef> &spells)
{
    clear();
    if (spells.isEmpty())
        return;
    // One insertion of all rows, then the numbers: far cheaper than item by item.
    QStringList names;
    names.reserve(spells.size());
    for (const SpellRef &s : spells)
        names.append(s.name);
    addItems(names);
    // The numbers are not shown: no view needs to hear of them.
    const QSignalBlocker quiet(model());
    for (int row = 0; row < spells.size(); ++row)
        item(row)->setData(NumberRole, spells[row].num);
}

void SpellList::refill(const QList<SpellRef> &spells)
{
    QSet<int> selected;
    for (const QListWidgetItem *it : selectedItems())
        selected.insert(numberOf(it));
    const int current = currentItem() ? numberOf(currentItem()) : -1;
    const int scrolled = verticalScrollBar()->value();
    fillSorted(spells);
    // The selection put back is the list's own, not a choice from outside.
    const QScopedValueRollback restoring(m_restoring, true);
    if (!selected.isEmpty() || current >= 0) {
        for (int row = 0; row < count(); ++row) {
            QListWidgetItem *it = item(row);
            const int num = numberOf(it);
            if (num == current)
                setCurrentItem(it, selected.contains(num) ? QItemSelectionModel::ClearAndSelect
                                                          : QItemSelectionModel::NoUpdate);
            else if (selected.contains(num))
                it->setSelected(true);
        }
    }
    verticalScrollBar()->setValue(scrolled);
}

int SpellList::addSpell(const QString &name, int num)
{
    // Binary search for the first item that sorts after the new one.
    const SpellRef added{num, name};
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const QListWidgetItem *it = item(mid);
        if (spellBefore(added, SpellRef{numberOf(it), it->text()}))
            hi = mid;
        else
            lo = mid + 1;
    }
    auto *newItem = new QListWidgetItem(name);
    newItem->setData(NumberRole, num);
    insertItem(lo, newItem);
    return lo;
}

int SpellList::numberOf(const QListWidgetItem *item)
{
    return item->data(NumberRole).toInt();
}

QList<int> SpellList::numbers() const
{
    QList<int> result;
    result.reserve(count());
    for (int row = 0; row < count(); ++row)
        result.append(numberOf(item(row)));
    return result;
}

QListWidgetItem *SpellList::selectedItem() const
{
    return selectedItemOf(this);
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
        // The item the keys stand on is the one acted on, chosen or not yet.
        if (QListWidgetItem *current = currentItem(); current && !current->isSelected())
            setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
        emit doubleClickedAnywhere();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void SpellList::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    paintFocusRing(this);
}

void SpellList::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListWidget::selectionChanged(selected, deselected);
    if (!m_restoring)
        followOutsideSelection(this, selected);
}

void SpellList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // Only the left button teaches or forgets a spell.
    if (event->button() == Qt::LeftButton)
        emit doubleClickedAnywhere();
}

} // namespace quorv

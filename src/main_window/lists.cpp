#include "main_window/lists.h"

#include "store/french_order.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quorv
{

ChoiceList::ChoiceList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit chosen();
    });
}

QListWidgetItem *ChoiceList::selectedItem() const
{
    QListWidgetItem *item = currentItem();
    return item && item->isSelected() ? item : nullptr;
}

void ChoiceList::keyPressEvent(QKeyEvent *event)
{
    QListWidgetItem *before = selectedItem();
    QListWidget::keyPressEvent(event);
    QListWidgetItem *after = selectedItem();
    if (after && after != before)
        emit chosen();
}

QString CharacterNameDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    return QStyledItemDelegate::displayText(value.toString().section(QLatin1Char('\t'), 0, 0),
                                            locale);
}

SpellList::SpellList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

namespace
{

bool spellBefore(const QString &nameA, int numA, const QString &nameB, int numB)
{
    const int c = frenchCompare(nameA, nameB);
    return c != 0 ? c < 0 : numA < numB;
}

} // namespace

bool SpellList::sortsBefore(const SpellRef &a, const SpellRef &b)
{
    return spellBefore(a.name, a.num, b.name, b.num);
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
        item(row)->setData(Qt::UserRole, spells[row].num);
}

int SpellList::addSpell(const QString &name, int num)
{
    // Binary search for the first item that sorts after the new one.
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const QListWidgetItem *it = item(mid);
        if (spellBefore(name, num, it->text(), numberOf(it)))
            hi = mid;
        else
            lo = mid + 1;
    }
    auto *added = new QListWidgetItem(name);
    added->setData(Qt::UserRole, num);
    insertItem(lo, added);
    return lo;
}

int SpellList::numberOf(const QListWidgetItem *item)
{
    return item->data(Qt::UserRole).toInt();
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
    QListWidgetItem *it = currentItem();
    return it && it->isSelected() ? it : nullptr;
}

void SpellList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

} // namespace quorv

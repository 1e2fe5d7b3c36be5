// What the main window shows: the items of its lists, their selections, kept
// through refreshes, and the sheet laid over the spell lists.
#include "main_window/fquorv.h"

#include "main_window/lists.h"
#include "richtext/rich_text_box.h"
#include "session/session.h"
#include "shell/fitted_font.h"
#include "shell/picture_button.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

namespace quorv
{

QString fQUORV::currentGame() const
{
    return m_session.game();
}

QString fQUORV::currentCharacter() const
{
    return m_session.character();
}

// Goes over every row of the game spell list for GameSpells and of the known list for KnownSpells,
// and collects the numbers of the selected rows in list order. Any other place gives an empty
// list.
QList<int> fQUORV::selectedSpells(Place place) const
{
    QList<int> numbers;
    if (place != Place::GameSpells && place != Place::KnownSpells)
        return numbers;
    const SpellList *list = LS[place == Place::GameSpells ? 0 : 1];
    for (int row = 0; row < list->count(); ++row)
        if (list->isRowSelected(row))
            numbers.append(list->spellAt(row).num);
    return numbers;
}

bool fQUORV::chooseGame(const QString &game)
{
    // Matches on the item's exact text, and the first match wins. When no item matches, the
    // current row stays as it was and the result is false.
    for (int row = 0; row < LM[0]->count(); ++row) {
        if (LM[0]->item(row)->text() == game) {
            LM[0]->setCurrentRow(row);
            // LM_Click(0) runs only after the row is made current, so it finds the found game
            // already current.
            LM_Click(0);
            return true;
        }
    }
    return false;
}

bool fQUORV::showSpell(int number)
{
    // rowOf gives the first row holding that number, or -1. That row becomes the current and only
    // selected one and is scrolled to the middle of the view.
    const int row = LS[0]->rowOf(number);
    if (row < 0)
        return false;
    LS[0]->setCurrentRow(row);
    LS[0]->scrollToRow(row, QAbstractItemView::PositionAtCenter);
    return true;
}

QList<int> fQUORV::gameSpellsShown() const
{
    return LS[0]->numbers();
}

QStringList fQUORV::charactersShown() const
{
    QStringList names;
    names.reserve(LM[1]->count());
    for (int row = 0; row < LM[1]->count(); ++row)
        names.append(LM[1]->item(row)->text());
    return names;
}

void fQUORV::refreshGames(const QStringList &games, const QString &renamedFrom,
                          const QString &renamedTo)
{
    // The lambda holds `games` by reference. This is sound because ChoiceList::refill calls it at
    // once, with signals blocked. A selected "Alpha" renamed to "Beta" comes back selected as
    // "Beta".
    LM[0]->refill([&] { showGames(games); }, renamedFrom, renamedTo);
}

void fQUORV::refreshCharacters(const QList<CharacterRef> &characters, const QString &renamedFrom,
                               const QString &renamedTo)
{
    LM[1]->refill([&] { showCharacters(characters); }, renamedFrom, renamedTo);
}

void fQUORV::refreshGameSpells(const QList<SpellRef> &spells)
{
    // Selected and current spells are kept by number, not by row, so they survive rows moving. The
    // scroll position is kept too.
    LS[0]->refill(spells);
}

void fQUORV::refreshKnownSpells(const QList<SpellRef> &spells)
{
    LS[1]->refill(spells);
}

void fQUORV::showNote(Place about, const QString &note)
{
    // In the place of the name it speaks of: across the wall's top band, from the
    // button on the left of that name's label to the one on its right.
    const QWidget *left = B[about == Place::Characters ? 14 : 13];
    const QWidget *right = B[about == Place::Characters ? 15 : 14];
    // Example: with the left button's right edge at 100 and the right button at x 300, the note
    // starts at x 104 and is 300 - 4 - 104 = 192 pixels wide. Its bottom is 3 pixels above the
    // higher of the two spell lists.
    const int x = left->geometry().right() + 4;
    const int top = 3;
    const int bottom = qMin(LS[0]->y(), LS[1]->y()) - 3;
    m_note->setGeometry(x, top, right->x() - 4 - x, bottom - top);
    // Smaller, from 8.25 down to 6 points, until the whole text fits.
    QFont font = m_note->font();
    // The size is reset on every call, so a size shrunk for an earlier, longer note is not the
    // starting point.
    font.setPointSizeF(8.25);
    // This is taken after setGeometry, so the room is that of the new place, less the label's
    // margin on each side.
    const QRect room = m_note->contentsRect().adjusted(m_note->margin(), m_note->margin(),
                                                       -m_note->margin(), -m_note->margin());
    m_note->setFont(fittedFont(font, 6, [&](const QFontMetrics &metrics) {
        return metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, note).height() <=
               room.height();
    }));
    m_note->setText(note);
    m_note->raise();
    m_note->show();
    m_noteTimer->start();
}

QString fQUORV::note() const
{
    // A hidden note reads as empty even though the label keeps its text.
    return m_note->isHidden() ? QString() : m_note->text();
}

bool fQUORV::isSheetShown() const
{
    return !R->isHidden();
}

void fQUORV::showGames(const QStringList &games)
{
    LM[0]->clear();
    LM[0]->addItems(games);
}

void fQUORV::showCharacters(const QList<CharacterRef> &characters)
{
    LM[1]->clear();
    for (const CharacterRef &c : characters) {
        auto *item = new QListWidgetItem(c.name);
        // The character's game rides along as GameRole data.
        item->setData(GameRole, c.game);
        LM[1]->addItem(item);
    }
}

void fQUORV::showGameSpells(const QList<SpellRef> &spells)
{
    // Rows are taken in the order given, unsorted, so callers pass them already in the list's
    // order.
    LS[0]->fillSorted(spells);
}

void fQUORV::showKnownSpells(const QList<SpellRef> &spells)
{
    LS[1]->fillSorted(spells);
}

QList<int> fQUORV::knownSpells() const
{
    return LS[1]->numbers();
}

std::optional<SpellRef> fQUORV::selectedSpell(Place place) const
{
    if (place != Place::GameSpells && place != Place::KnownSpells)
        return std::nullopt;
    const SpellList *list = LS[place == Place::GameSpells ? 0 : 1];
    // This is -1 when the current row is not selected, and then the result is nullopt.
    const int row = list->selectedRow();
    if (row < 0)
        return std::nullopt;
    return list->spellAt(row);
}

void fQUORV::showSheet(const QString &family, bool bold,
                       const std::function<QByteArray(const QFont &)> &rtf)
{
    R->setBaseFontName(family);
    R->setBaseFontBold(bold);
    // The rtf callback is called after the base font name and boldness are set, and it gets the
    // document's default font.
    R->setTextRTF(rtf(R->document()->defaultFont()));
    R->show();
    showWhatIsSeen();
}

void fQUORV::hideSheet()
{
    R->hide(); // the content stays in the box
    showWhatIsSeen();
}

fQUORV::SheetCopy fQUORV::copySheet() const
{
    // The caret is saved because selecting the whole text moves it.
    const int caret = R->SelStart();
    // Selecting the whole sheet scrolls the box; the reader's place is kept.
    const int vertical = R->verticalScrollBar()->value();
    const int horizontal = R->horizontalScrollBar()->value();
    R->setSelStart(0);
    R->setSelLength(int(R->Text().size()));
    SheetCopy copy{R->selectionDocument(), R->document()->firstBlock().text()};
    R->setSelStart(caret);
    // The scroll bars are put back after the caret, since moving the caret can scroll the box.
    R->verticalScrollBar()->setValue(vertical);
    R->horizontalScrollBar()->setValue(horizontal);
    return copy;
}

QString fQUORV::sheetRtfOf(const QString &text)
{
    // The box itself converts the text, and it is then emptied, so whatever it held before is
    // gone.
    R->setText(text);
    const QString rtf = R->TextRTF();
    R->setText(QString());
    return rtf;
}

} // namespace quorv

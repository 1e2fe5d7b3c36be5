#pragma once

#include "sheet/paged_output.h"
#include "sheet/sheet.h"

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QTextBlock;
class QTextDocument;
class QTextLine;

// Spell cards: each spell on cards of playing-card size, nine to an A4 page in
// a grid of three by three with thin cut marks around it. A card shows the
// spell's name in a title band, its description as written and, in a small
// footer, the game and the character. Works on QTextDocuments and paint
// devices; knows no widget.
namespace quorv::cards
{

// The page and the cards, in millimetres of the page (origin at its top left).
inline constexpr qreal PageWidth = 210;
inline constexpr qreal PageHeight = 297;
inline constexpr qreal CardWidth = 63;
inline constexpr qreal CardHeight = 88;
inline constexpr int Columns = 3;
inline constexpr int Rows = 3;
inline constexpr int CardsPerPage = Columns * Rows;
// A description too long for its card is set smaller, all of it by one factor,
// until its smallest type reaches this size; then it goes on over more cards.
inline constexpr qreal SmallestPointSize = 6;
// The mark after the name on the cards that carry a description on.
inline constexpr char16_t ContinuedMark[] = u" (suite)";

// The place of card slot (0 to 8, row by row) on its page.
QRectF cardRect(int slot);
// The cut marks of a page: short lines in the margins that prolong every edge
// of the grid's cards, never entering a card.
QList<QLineF> cutMarks();
// The part of a card that the description takes, relative to the card's top left.
QRectF bodyRect();
// The title band across the card's top, relative to its top left.
QRectF bandRect();

// The millimetres of a page in the units of a device drawing at dpi.
inline qreal toDevice(qreal mm, qreal dpi)
{
    return mm * dpi / 25.4;
}

// One spell's description laid out for its cards on one device: set as written
// when it fits one card, else smaller by one factor down to SmallestPointSize,
// and past that over as many cards as it takes. Lines are never split between
// two cards.
class FittedDescription
{
public:
    // descriptionRtf is a stored description ("{\rtf1..."); device is the one
    // the cards are drawn on, whose resolution the layout takes.
    FittedDescription(const QString &descriptionRtf, QPaintDevice *device);
    ~FittedDescription();
    FittedDescription(const FittedDescription &) = delete;
    FittedDescription &operator=(const FittedDescription &) = delete;

    // The factor applied to every size of the description: 1 when it fits as written.
    qreal scale() const { return m_scale; }
    // The number of cards the description takes, at least one.
    int cardCount() const { return m_cards; }
    // The text that card i shows, paragraphs ended by "\n".
    QString cardText(int i) const;
    // The smallest type size of the description's text as written, in points.
    qreal smallestPointSize() const { return m_smallest; }
    // Draws card i's part in body (device units).
    void draw(QPainter &painter, int i, const QRectF &body) const;

    // The description's whole text, as cardText() gives it: the text of all its
    // cards together.
    QString wholeText() const;

private:
    // The largest factor at which the tallest line and the widest word fit a card.
    qreal largestScale();
    // The height the description takes on a card when set smaller by scale.
    qreal heightAt(qreal scale);
    // Lays the description out for its cards at scale; the number of cards.
    int cardsAt(qreal scale);
    // Visits the lines that card i shows, each with its block and the point its
    // block's lines are counted from.
    void forEachLine(
        int i,
        const std::function<void(const QTextBlock &, const QTextLine &, QPointF)> &visit) const;

    std::unique_ptr<QTextDocument> m_doc;
    QSizeF m_body; // the body's size in device units
    qreal m_scale = 1;
    qreal m_smallest = 0;
    int m_cards = 1;
};

// What each card carries besides its spell: the game and the character (empty
// for the cards of a game's spells with no character current).
struct Footer {
    QString game;
    QString character;
    QString text() const;
};

// Draws the cards of spells, in order, on device: A4 pages with no margins, nine
// cards to a page; progress counts spells. Returns false when progress stopped it (the device then
// has the pages drawn so far) or a painter could not begin on the device.
bool drawCards(QPagedPaintDevice &device, const Footer &footer, const QList<SheetSpell> &spells,
               const Progress &progress = {});

// Draws one card in slot of its page (device at dpi): its frame, the title band,
// part of the description and the footer.
void drawCard(QPainter &painter, qreal dpi, int slot, const QString &name, const Footer &footer,
              const FittedDescription &description, int part);

// The cards' title when the spell goes on over card part (0 the first).
QString cardTitle(const QString &name, int part);

// Writes the cards of spells as a PDF file titled title; progress counts spells.
PdfOutcome saveCardsPdf(const QString &path, const QString &title, const Footer &footer,
                        const QList<SheetSpell> &spells, const Progress &progress = {});

} // namespace quorv::cards

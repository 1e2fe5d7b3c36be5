#include "sheet/cards.h"

#include "richtext/rtf_bytes.h"
#include "richtext/rtf_reader.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quorv::cards
{

namespace
{

// The grid stands in the middle of the page.
constexpr qreal GridLeft = (PageWidth - Columns * CardWidth) / 2;
constexpr qreal GridTop = (PageHeight - Rows * CardHeight) / 2;
// A cut mark begins this far from the grid and is this long.
constexpr qreal MarkGap = 1;
constexpr qreal MarkLength = 4;
constexpr qreal MarkWidth = 0.1;

// Inside a card.
constexpr qreal Padding = 3;
constexpr qreal BandHeight = 9;
constexpr qreal BodyTop = BandHeight + 2;
constexpr qreal FooterHeight = 4;
constexpr qreal FooterTop = CardHeight - FooterHeight - 1;
constexpr qreal FrameWidth = 0.2;
const QColor BandColour(0x2f, 0x3e, 0x55);
const QColor FrameColour(0x99, 0x99, 0x99);
const QColor FooterColour(0x55, 0x55, 0x55);
constexpr qreal TitlePointSize = 9;
// A name of 100 wide letters fits the band at this size.
constexpr qreal LeastTitlePointSize = 3;
constexpr qreal FooterPointSize = 6;
const QString CardFamily = QStringLiteral("Verdana");
// The size of a description's text that gives no size of its own.
constexpr qreal BasePointSize = 8;
// The fit is sought to within this fraction of the size, in so many tries at most.
constexpr qreal FitPrecision = 0.02;
constexpr int FitSteps = 6;

QFont cardFont(qreal points, bool bold)
{
    QFont font(CardFamily);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The smallest size of the text that shows (blanks aside) in doc.
qreal smallestSize(const QTextDocument &doc)
{
    qreal smallest = 0;
    const qreal fallback = doc.defaultFont().pointSizeF();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.text().trimmed().isEmpty())
                continue;
            qreal size = fragment.charFormat().fontPointSize();
            if (size <= 0)
                size = fallback;
            if (smallest == 0 || size < smallest)
                smallest = size;
        }
    }
    return smallest == 0 ? fallback : smallest;
}

// Draws the name in the band, as large as fits from the title's size down: wrapped
// between words, and from the smallest size on wrapped anywhere and smaller still,
// so that the whole name stands within the band.
void drawTitle(QPainter &painter, const QRectF &band, const QString &title)
{
    const QRectF room = band.adjusted(band.height() * 0.1, 0, -band.height() * 0.1, 0);
    const auto fits = [&](const QFont &font, int flags) {
        const QRectF needed =
            QFontMetricsF(font, painter.device()).boundingRect(room, flags, title);
        return needed.width() <= room.width() && needed.height() <= room.height();
    };
    int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont font = cardFont(TitlePointSize, true);
    for (qreal points = TitlePointSize; points >= LeastTitlePointSize; points -= 0.5) {
        font = cardFont(points, true);
        flags = Qt::AlignCenter | Qt::TextWordWrap;
        if (fits(font, flags))
            break;
        if (points > SmallestPointSize)
            continue;
        flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
        if (fits(font, flags))
            break;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(room, flags, title);
}

} // namespace

QRectF cardRect(int slot)
{
    const int column = slot % Columns;
    const int row = slot / Columns % Rows;
    return {GridLeft + column * CardWidth, GridTop + row * CardHeight, CardWidth, CardHeight};
}

QList<QLineF> cutMarks()
{
    QList<QLineF> marks;
    const qreal right = GridLeft + Columns * CardWidth;
    const qreal bottom = GridTop + Rows * CardHeight;
    for (int i = 0; i <= Columns; ++i) {
        const qreal x = GridLeft + i * CardWidth;
        marks.append(QLineF(x, GridTop - MarkGap - MarkLength, x, GridTop - MarkGap));
        marks.append(QLineF(x, bottom + MarkGap, x, bottom + MarkGap + MarkLength));
    }
    for (int i = 0; i <= Rows; ++i) {
        const qreal y = GridTop + i * CardHeight;
        marks.append(QLineF(GridLeft - MarkGap - MarkLength, y, GridLeft - MarkGap, y));
        marks.append(QLineF(right + MarkGap, y, right + MarkGap + MarkLength, y));
    }
    return marks;
}

QRectF bodyRect()
{
    return {Padding, BodyTop, CardWidth - 2 * Padding, FooterTop - BodyTop - 1};
}

QRectF bandRect()
{
    return {0, 0, CardWidth, BandHeight};
}

QString Footer::text() const
{
    return character.isEmpty() ? game : game + QStringLiteral(" - ") + character;
}

QString cardTitle(const QString &name, int part)
{
    return part == 0 ? name : name + QString::fromUtf16(ContinuedMark);
}

FittedDescription::FittedDescription(const QString &descriptionRtf, QPaintDevice *device)
    : m_doc(std::make_unique<QTextDocument>())
{
    const qreal dpi = device->logicalDpiX();
    const qreal dpiY = device->logicalDpiY();
    const QRectF body = bodyRect();
    m_body = QSizeF(toDevice(body.width(), dpi), toDevice(body.height(), dpiY));

    m_doc->setDefaultFont(cardFont(BasePointSize, false));
    m_doc->setDocumentMargin(0);
    m_doc->documentLayout()->setPaintDevice(device);
    // Laid out for one card as written while it is read.
    m_doc->setPageSize(m_body);
    RtfReader::read(toRtfBytes(descriptionRtf), m_doc.get());
    m_smallest = smallestSize(*m_doc);

    // Each try lays the whole description out again: the factor is sought in
    // few of them. Most descriptions fit as written, or go on over more cards
    // even at the least factor: those are laid out for their cards at once.
    const qreal room = m_body.height();
    // The largest type is bounded too: a line taller than a card, or a word wider,
    // would be cut at the card's edge. Such a description is set smaller until its
    // tallest line and widest word fit, even past the smallest size.
    const qreal most = largestScale();
    m_cards = cardsAt(most);
    if (m_cards == 1)
        return;
    const qreal least = std::min<qreal>(most, SmallestPointSize / m_smallest);
    if (least >= most || cardsAt(least) > 1)
        return; // at most or least, laid out for its cards
    // Set smaller by a factor, the text takes about the square of that factor
    // of its height, so each try is aimed there, a little low.
    qreal low = least; // fits
    qreal high = most; // does not
    qreal highHeight = heightAt(most);
    for (int step = 0; step < FitSteps && high - low > FitPrecision; ++step) {
        qreal aim = high * std::sqrt(room / highHeight) * (1 - FitPrecision / 2);
        if (aim <= low || aim >= high)
            aim = (low + high) / 2;
        const qreal height = heightAt(aim);
        if (height <= room) {
            low = aim;
        } else {
            high = aim;
            highHeight = height;
        }
    }
    cardsAt(low);
}

qreal FittedDescription::largestScale()
{
    // The lines as laid out on one card's width: a line holds at least one word
    // (or piece of one) of its tallest type.
    m_doc->setTextWidth(m_body.width());
    qreal tallest = 0;
    qreal widest = 0;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *lines = b.layout();
        for (int l = 0; lines && l < lines->lineCount(); ++l)
            tallest = std::max(tallest, lines->lineAt(l).height());
        // The words, measured in their own type, across changes of format.
        qreal word = 0;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QFontMetricsF metrics(fragment.charFormat().font(),
                                        m_doc->documentLayout()->paintDevice());
            const QString text = fragment.text();
            qsizetype start = 0;
            for (qsizetype i = 0; i <= text.size(); ++i) {
                if (i < text.size() && !text.at(i).isSpace())
                    continue;
                word += metrics.horizontalAdvance(text.mid(start, i - start));
                if (i < text.size()) {
                    widest = std::max(widest, word);
                    word = 0;
                }
                start = i + 1;
            }
        }
        widest = std::max(widest, word);
    }
    qreal scale = 1;
    if (tallest > m_body.height())
        scale = std::min(scale, m_body.height() / tallest);
    if (widest > m_body.width())
        scale = std::min(scale, m_body.width() / widest);
    // A little room left for what the measures round.
    return scale < 1 ? scale * 0.98 : scale;
}

int FittedDescription::cardsAt(qreal scale)
{
    m_scale = scale;
    m_doc->setPageSize(QSizeF(m_body.width() / scale, m_body.height() / scale));
    m_cards = std::max(1, m_doc->pageCount());
    return m_cards;
}

qreal FittedDescription::heightAt(qreal scale)
{
    m_doc->setTextWidth(m_body.width() / scale);
    return m_doc->documentLayout()->documentSize().height() * scale;
}

FittedDescription::~FittedDescription() = default;

void FittedDescription::forEachLine(
    int i, const std::function<void(const QTextBlock &, const QTextLine &, QPointF)> &visit) const
{
    const qreal pageHeight = m_doc->pageSize().height();
    const qreal top = i * pageHeight;
    const qreal bottom = top + pageHeight;
    QAbstractTextDocumentLayout *layout = m_doc->documentLayout();
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QRectF box = layout->blockBoundingRect(b);
        if (box.bottom() < top || box.top() > bottom)
            continue;
        const QTextLayout *lines = b.layout();
        // Where the block's lines are counted from, on the document.
        const QPointF at = box.topLeft() - lines->boundingRect().topLeft();
        for (int l = 0; l < lines->lineCount(); ++l) {
            const QTextLine line = lines->lineAt(l);
            // The layout moves a line that would cross a card's end to the
            // next card; its middle says on which card it stands.
            const qreal middle = at.y() + line.y() + line.height() / 2;
            if (middle >= top && middle < bottom)
                visit(b, line, at);
        }
    }
}

QString FittedDescription::cardText(int i) const
{
    QString text;
    forEachLine(i, [&text](const QTextBlock &b, const QTextLine &line, QPointF) {
        text += b.text().mid(line.textStart(), line.textLength());
        // An empty paragraph has one line; the paragraph's end goes with its last line.
        if (line.lineNumber() + 1 == b.layout()->lineCount())
            text += u'\n';
    });
    return text;
}

QString FittedDescription::wholeText() const
{
    QString text;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next())
        text += b.text() + u'\n';
    return text;
}

void FittedDescription::draw(QPainter &painter, int i, const QRectF &body) const
{
    // Line by line, so that each line is drawn on its card only: the layout's
    // own drawing also draws, hidden, the line before its clip, whose text
    // would stand twice in a PDF file.
    const qreal pageHeight = m_doc->pageSize().height();
    const QRectF part(0, i * pageHeight, m_doc->pageSize().width(), pageHeight);
    painter.save();
    painter.translate(body.topLeft());
    painter.scale(m_scale, m_scale);
    painter.translate(0, -part.top());
    painter.setClipRect(part);
    painter.setPen(Qt::black);
    forEachLine(i, [&painter](const QTextBlock &, const QTextLine &line, QPointF at) {
        line.draw(&painter, at);
    });
    painter.restore();
}

namespace
{

// One page's cut marks.
void drawCutMarks(QPainter &painter, qreal dpi)
{
    painter.save();
    painter.setPen(QPen(Qt::black, toDevice(MarkWidth, dpi)));
    for (const QLineF &mark : cutMarks())
        painter.drawLine(QLineF(toDevice(mark.x1(), dpi), toDevice(mark.y1(), dpi),
                                toDevice(mark.x2(), dpi), toDevice(mark.y2(), dpi)));
    painter.restore();
}

QRectF onDevice(const QRectF &mm, qreal dpi)
{
    return {toDevice(mm.x(), dpi), toDevice(mm.y(), dpi), toDevice(mm.width(), dpi),
            toDevice(mm.height(), dpi)};
}

} // namespace

void drawCard(QPainter &painter, qreal dpi, int slot, const QString &name, const Footer &footer,
              const FittedDescription &description, int part)
{
    const QRectF card = cardRect(slot);
    const auto at = [&](qreal x, qreal y, qreal w, qreal h) {
        return onDevice(QRectF(card.x() + x, card.y() + y, w, h), dpi);
    };
    painter.save();
    painter.fillRect(at(0, 0, CardWidth, BandHeight), BandColour);
    drawTitle(painter, at(0, 0, CardWidth, BandHeight), cardTitle(name, part));

    description.draw(painter, part, onDevice(bodyRect().translated(card.topLeft()), dpi));

    painter.setFont(cardFont(FooterPointSize, false));
    painter.setPen(FooterColour);
    const QRectF foot = at(Padding, FooterTop, CardWidth - 2 * Padding, FooterHeight);
    const int count = description.cardCount();
    QString pieceText;
    if (count > 1)
        pieceText = QStringLiteral("%1/%2").arg(part + 1).arg(count);
    const qreal pieceWidth =
        pieceText.isEmpty()
            ? 0
            : QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(pieceText) * 1.2;
    const QRectF footText = foot.adjusted(0, 0, -pieceWidth, 0);
    painter.drawText(footText, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font(), painter.device())
                         .elidedText(footer.text(), Qt::ElideRight, footText.width()));
    if (!pieceText.isEmpty())
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, pieceText);

    painter.setPen(QPen(FrameColour, toDevice(FrameWidth, dpi)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(at(0, 0, CardWidth, CardHeight));
    painter.restore();
}

bool drawCards(QPagedPaintDevice &device, const Footer &footer, const QList<SheetSpell> &spells,
               const Progress &progress)
{
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal dpi = device.logicalDpiX();
    int slot = 0;
    const int total = int(spells.size());
    for (int s = 0; s < total; ++s) {
        const SheetSpell &spell = spells.at(s);
        const FittedDescription description(spell.description, &device);
        for (int part = 0; part < description.cardCount(); ++part) {
            if (slot == CardsPerPage) {
                device.newPage();
                slot = 0;
            }
            if (slot == 0)
                drawCutMarks(painter, dpi);
            drawCard(painter, dpi, slot, spell.name, footer, description, part);
            ++slot;
        }
        if (progress && !progress(s + 1, total)) {
            painter.end();
            return false;
        }
    }
    if (total == 0)
        drawCutMarks(painter, dpi);
    return painter.end();
}

PdfOutcome saveCardsPdf(const QString &path, const QString &title, const Footer &footer,
                        const QList<SheetSpell> &spells, const Progress &progress)
{
    return writePdf(path, title,
                    [&](QPdfWriter &pdf) { return drawCards(pdf, footer, spells, progress); });
}

} // namespace quorv::cards

// Spell cards and PDF files: the fitting of a description on its cards, the grid
// and its cut marks on the page, and real PDF files read back through poppler
// (pdftotext, pdffonts, pdfinfo, pdftoppm).

#include "sheet/cards.h"
#include "sheet/paged_output.h"
#include "sheet/sheet_pdf.h"
#include "sheet_fixtures.h"

#include "richtext/rtf_reader.h"

#include <QBuffer>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <climits>

using namespace quorv;
using namespace quorv::testing;

namespace
{

constexpr qreal Epsilon = 1e-9;

// A description of words words in one paragraph after another, at points.
QString description(int words, int points, int wordsPerParagraph = 40)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Verdana;}}"
                                 "\\pard\\f0\\fs%1 ")
                      .arg(points * 2);
    for (int i = 0; i < words; ++i) {
        rtf += QStringLiteral("mot%1").arg(i);
        rtf += (i + 1) % wordsPerParagraph == 0 ? QStringLiteral("\\par ") : QStringLiteral(" ");
    }
    return rtf + u'}';
}

// The text of a description as the codec reads it, each paragraph ended by "\n".
QString textOf(const QString &rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf.toLatin1(), &doc);
    return doc.toPlainText().replace(QChar::ParagraphSeparator, u'\n') + u'\n';
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One field of pdfinfo's report ("Pages", "Title").
QString pdfInfo(const QString &path, const QString &field)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(field),
                                                         QRegularExpression::MultilineOption)
                                          .match(run(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The fonts of a PDF file as pdffonts lists them: name and whether embedded.
QList<std::pair<QString, bool>> pdfFonts(const QString &path)
{
    QList<std::pair<QString, bool>> fonts;
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(u'\n');
    // Two lines of heading; then name, type (one or two words), encoding, emb, sub, uni, object.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u' ', Qt::SkipEmptyParts);
        if (f.size() >= 7)
            fonts.append({f[0], f[f.size() - 5] == QStringLiteral("yes")});
    }
    return fonts;
}

// A device that draws nothing and keeps each piece of text drawn on it, with the
// place it takes on the page and its baseline, in device units.
struct DrawnText {
    QString text;
    QRectF box;
    qreal baseline;
};

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &changed) override
    {
        if (changed.state() & DirtyTransform)
            m_transform = changed.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(),
                         item.ascent() + item.descent());
        drawn.append({item.text(), m_transform.mapRect(box), m_transform.map(p).y()});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<DrawnText> drawn;

private:
    QTransform m_transform;
};

class RecordingDevice : public QPaintDevice
{
public:
    static constexpr int Dpi = 600;
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return qRound(cards::toDevice(cards::PageWidth, Dpi));
        case PdmHeight:
            return qRound(cards::toDevice(cards::PageHeight, Dpi));
        case PdmWidthMM:
            return int(cards::PageWidth);
        case PdmHeightMM:
            return int(cards::PageHeight);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return Dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

QRectF onDevice(const QRectF &mm)
{
    const qreal dpi = RecordingDevice::Dpi;
    return {cards::toDevice(mm.x(), dpi), cards::toDevice(mm.y(), dpi),
            cards::toDevice(mm.width(), dpi), cards::toDevice(mm.height(), dpi)};
}

// Whether inner lies within outer, to within a device unit.
bool within(const QRectF &inner, const QRectF &outer)
{
    return outer.adjusted(-1, -1, 1, 1).contains(inner);
}

QString shown(const QRectF &r)
{
    return QStringLiteral("(%1, %2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

class TestCards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fittingRule_data();
    void fittingRule();
    void everyWordStandsWholeOnItsCard_data();
    void everyWordStandsWholeOnItsCard();
    void gridFillsThePageCentre();
    void cutMarksProlongTheCardEdges();
    void cardsPdfIsRealText();
    void cutMarksAreDrawnWhereTheyAre();
    void stoppedDrawingWritesNoFile();
    void sheetPdfIsRealText();

private:
    QTemporaryDir m_dir;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_device;
};

void TestCards::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_buffer.open(QIODevice::WriteOnly);
    m_device = std::make_unique<QPdfWriter>(&m_buffer);
    m_device->setResolution(1200);
}

enum class Fit { AsWritten, Smaller, Continued };

void TestCards::fittingRule_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<Fit>("fit");
    QTest::addColumn<qreal>("least"); // the smallest factor the text may take

    QTest::newRow("a few words fit as written") << description(10, 10) << Fit::AsWritten << 0.6;
    QTest::newRow("an empty description fits")
        << QStringLiteral("{\\rtf1}") << Fit::AsWritten << 1.0;
    QTest::newRow("a card's worth at 10 pt is set smaller")
        << description(100, 10) << Fit::Smaller << 0.6;
    QTest::newRow("at 12 pt it may go down to half") << description(100, 12) << Fit::Smaller << 0.5;
    QTest::newRow("too long even at 6 pt goes on over cards")
        << description(1200, 10) << Fit::Continued << 0.6;
    QTest::newRow("text of 6 pt is never set smaller")
        << description(600, 6) << Fit::Continued << 1.0;
    QTest::newRow("text smaller than 6 pt stays as written")
        << description(1500, 4) << Fit::Continued << 1.0;
    QTest::newRow("a very long text takes many cards")
        << description(6000, 10, 25) << Fit::Continued << 0.6;
    QTest::newRow("one word of 6 pt holds the others at their factor")
        << QString(description(400, 12).chopped(1) + QStringLiteral("\\fs12 petit}"))
        << Fit::Continued << 1.0;
    QTest::newRow("Symbol bullets and colours")
        << fixture(QStringLiteral("wordpad-symbol-bullets.rtf")) << Fit::AsWritten << 0.6;
}

// A description is set as written when it fits its card; else smaller, all of it
// by one factor, down to the factor that brings its smallest type to 6 points;
// past that it goes on over more cards. The cards together hold its whole text.
void TestCards::fittingRule()
{
    QFETCH(QString, rtf);
    QFETCH(Fit, fit);
    QFETCH(qreal, least);

    const cards::FittedDescription d(rtf, m_device.get());
    switch (fit) {
    case Fit::AsWritten:
        QCOMPARE(d.scale(), 1.0);
        QCOMPARE(d.cardCount(), 1);
        break;
    case Fit::Smaller:
        QCOMPARE(d.cardCount(), 1);
        QVERIFY2(d.scale() < 1 && d.scale() >= least - Epsilon,
                 qPrintable(QString::number(d.scale())));
        // Not set smaller than it needs: a few percent larger would not fit.
        QVERIFY2(d.scale() > least + 0.02, qPrintable(QString::number(d.scale())));
        break;
    case Fit::Continued:
        QVERIFY(d.cardCount() > 1);
        QVERIFY2(qAbs(d.scale() - least) < Epsilon, qPrintable(QString::number(d.scale())));
        break;
    }
    QVERIFY(d.smallestPointSize() * d.scale() >= qMin<qreal>(6, d.smallestPointSize()) - Epsilon);

    // Nothing lost, nothing twice: the cards in order give the whole text.
    QString all;
    for (int i = 0; i < d.cardCount(); ++i) {
        const QString card = d.cardText(i);
        if (d.cardCount() > 1)
            QVERIFY2(!card.trimmed().isEmpty(), qPrintable(QStringLiteral("card %1 empty").arg(i)));
        all += card;
    }
    QCOMPARE(all, textOf(rtf));
    QCOMPARE(d.wholeText(), textOf(rtf));
}

void TestCards::everyWordStandsWholeOnItsCard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rtf");
    const QString short_ = QStringLiteral("Boule de feu");
    QTest::newRow("a giant word beside small text")
        << short_ << QStringLiteral("{\\rtf1\\ansi\\fs12 petit \\fs600 GEANT\\par}");
    QTest::newRow("a giant line between paragraphs")
        << short_
        << QStringLiteral("{\\rtf1\\ansi\\fs20 avant\\par\\fs480 MOT\\par\\fs20 apres\\par}");
    QTest::newRow("a word wider than a card")
        << short_
        << QStringLiteral("{\\rtf1\\ansi\\fs20 court \\fs120 ANTICONSTITUTIONNELLEMENT\\par}");
    QTest::newRow("a giant word in a long description")
        << short_ << QString(description(900, 10).chopped(1) + QStringLiteral("\\fs500 FIN}"));
    QTest::newRow("a long description over many cards") << short_ << description(1500, 10);
    QTest::newRow("a name of 95 characters")
        << QStringLiteral("Invocation majeure du grand dragon rouge des montagnes de feu et "
                          "des cendres éternelles du nord")
        << description(20, 10);
    QTest::newRow("a name of 100 wide letters") << QString(100, u'W') << description(20, 10);
}

// Drawn card by card, the words of a spell's cards, in order, are its whole text,
// each word whole on one line; every line drawn lies inside its card's body, the
// title's words inside its band, the footer inside the card.
void TestCards::everyWordStandsWholeOnItsCard()
{
    QFETCH(QString, name);
    QFETCH(QString, rtf);
    RecordingDevice device;
    const cards::FittedDescription d(rtf, &device);
    const cards::Footer footer{QStringLiteral("ROYAUMES"), QStringLiteral("ÉLODIE")};
    const QRectF card = onDevice(cards::cardRect(4));
    const QRectF band = onDevice(cards::bandRect().translated(cards::cardRect(4).topLeft()));
    const QRectF body = onDevice(cards::bodyRect().translated(cards::cardRect(4).topLeft()));
    QStringList written;
    for (int part = 0; part < d.cardCount(); ++part) {
        device.engine.drawn.clear();
        {
            QPainter painter(&device);
            cards::drawCard(painter, RecordingDevice::Dpi, 4, name, footer, d, part);
        }
        QString title, lines;
        qreal baseline = -1;
        for (const DrawnText &t : std::as_const(device.engine.drawn)) {
            const QString where = t.text + QLatin1Char(' ') + shown(t.box);
            if (t.box.center().y() < body.top()) {
                QVERIFY2(within(t.box, band),
                         qPrintable(where + QStringLiteral(" out of the band")));
                title += t.text + QLatin1Char(' ');
            } else if (t.box.center().y() < body.bottom()) {
                QVERIFY2(within(t.box, body),
                         qPrintable(where + QStringLiteral(" out of the body")));
                // The pieces of one line follow one another; a new line begins a word.
                if (baseline >= 0 && qAbs(t.baseline - baseline) > 0.5)
                    lines += QLatin1Char(' ');
                lines += t.text;
                baseline = t.baseline;
            } else {
                QVERIFY2(within(t.box, card),
                         qPrintable(where + QStringLiteral(" out of the card")));
            }
        }
        // A name too long for the band at its least size is wrapped anywhere: its
        // letters are compared, in order.
        QCOMPARE(words(title).join(QString()), words(cards::cardTitle(name, part)).join(QString()));
        QVERIFY2(d.cardCount() == 1 || !lines.trimmed().isEmpty(),
                 qPrintable(QStringLiteral("card %1 blank").arg(part)));
        written += words(lines);
    }
    QCOMPARE(written, words(textOf(rtf)));
}

// Nine cards of 63 × 88 mm, three by three, side by side, the grid in the middle
// of the A4 page.
void TestCards::gridFillsThePageCentre()
{
    QRectF grid;
    for (int slot = 0; slot < cards::CardsPerPage; ++slot) {
        const QRectF r = cards::cardRect(slot);
        QCOMPARE(r.size(), QSizeF(63, 88));
        const int column = slot % 3;
        const int row = slot / 3;
        QCOMPARE(r.left(), cards::cardRect(row * 3).left() + column * 63);
        QCOMPARE(r.top(), cards::cardRect(column).top() + row * 88);
        grid = grid.united(r);
    }
    QCOMPARE(grid.size(), QSizeF(189, 264));
    QCOMPARE(grid.left(), 210 - grid.right());
    QCOMPARE(grid.top(), 297 - grid.bottom());
    QCOMPARE(grid.topLeft(), QPointF(10.5, 16.5));
}

// Every line on which a card is cut has a mark at each of its ends, in the
// margins, and no mark enters a card.
void TestCards::cutMarksProlongTheCardEdges()
{
    const QList<QLineF> marks = cards::cutMarks();
    const QList<qreal> xs{10.5, 73.5, 136.5, 199.5};
    const QList<qreal> ys{16.5, 104.5, 192.5, 280.5};
    const QRectF page(0, 0, 210, 297);
    QCOMPARE(marks.size(), 16);
    int above = 0, below = 0, left = 0, right = 0;
    for (const QLineF &m : marks) {
        QVERIFY(page.contains(m.p1()) && page.contains(m.p2()));
        QVERIFY(m.length() >= 2);
        if (m.x1() == m.x2()) {
            QVERIFY2(xs.contains(m.x1()), qPrintable(QString::number(m.x1())));
            if (qMax(m.y1(), m.y2()) < 16.5)
                ++above;
            else if (qMin(m.y1(), m.y2()) > 280.5)
                ++below;
            else
                QFAIL("a vertical mark inside the grid");
        } else {
            QCOMPARE(m.y1(), m.y2());
            QVERIFY2(ys.contains(m.y1()), qPrintable(QString::number(m.y1())));
            if (qMax(m.x1(), m.x2()) < 10.5)
                ++left;
            else if (qMin(m.x1(), m.x2()) > 199.5)
                ++right;
            else
                QFAIL("a horizontal mark inside the grid");
        }
    }
    QCOMPARE(above, 4);
    QCOMPARE(below, 4);
    QCOMPARE(left, 4);
    QCOMPARE(right, 4);
    // Each line has its own two marks.
    for (qreal x : xs)
        QCOMPARE(std::count_if(marks.begin(), marks.end(),
                               [x](const QLineF &m) { return m.x1() == x && m.x2() == x; }),
                 2);
    for (qreal y : ys)
        QCOMPARE(std::count_if(marks.begin(), marks.end(),
                               [y](const QLineF &m) { return m.y1() == y && m.y2() == y; }),
                 2);
}

// The cards' PDF holds every word as text, its fonts embedded, as many pages as
// the cards take nine by nine, and its title.
void TestCards::cardsPdfIsRealText()
{
    const QList<SheetSpell> spells{
        {QStringLiteral("Boule de feu"), fixture(QStringLiteral("desc-boule-de-feu.rtf"))},
        {QStringLiteral("Mur de mots"), description(1500, 10)},
        {QStringLiteral("Puces"), fixture(QStringLiteral("wordpad-symbol-bullets.rtf"))},
        {QStringLiteral("Resserré"), description(110, 10, 30)},
        {QStringLiteral("Soins"), fixture(QStringLiteral("desc-soins.rtf"))},
    };
    const cards::Footer footer{QStringLiteral("ROYAUMES"), QStringLiteral("ÉLODIE")};
    const QString path = m_dir.filePath(QStringLiteral("cartes.pdf"));
    QCOMPARE(cards::saveCardsPdf(path, QStringLiteral("Cartes de sorts - ROYAUMES - ÉLODIE"),
                                 footer, spells),
             PdfOutcome::Written);

    // What the cards say, card by card.
    QStringList expected;
    int cardCount = 0;
    for (const SheetSpell &spell : spells) {
        const cards::FittedDescription d(spell.description, m_device.get());
        for (int i = 0; i < d.cardCount(); ++i) {
            expected += words(cards::cardTitle(spell.name, i));
            expected += words(d.cardText(i));
            expected += words(footer.text());
            if (d.cardCount() > 1)
                expected += QStringLiteral("%1/%2").arg(i + 1).arg(d.cardCount());
        }
        cardCount += d.cardCount();
    }
    QVERIFY(cardCount > 9); // the long spell goes on over a second page
    QCOMPARE(pdfInfo(path, QStringLiteral("Pages")).toInt(), (cardCount + 8) / 9);
    QCOMPARE(pdfInfo(path, QStringLiteral("Title")),
             QStringLiteral("Cartes de sorts - ROYAUMES - ÉLODIE"));
    // The text is all there, each word once; pdftotext reads the bullets that stand
    // before a tab as a column of their own, so the order is not compared.
    QCOMPARE(sorted(words(pdfText(path))), sorted(expected));
    QVERIFY(pdfText(path).contains(QStringLiteral("Mur de mots (suite)")));

    const auto fonts = pdfFonts(path);
    QVERIFY(!fonts.isEmpty());
    for (const auto &[name, embedded] : fonts)
        QVERIFY2(embedded, qPrintable(name + QStringLiteral(" not embedded")));
}

// Rendered by poppler at 10 pixels a millimetre, the page has ink on each cut
// mark and none in the margins' corners.
void TestCards::cutMarksAreDrawnWhereTheyAre()
{
    const QString path = m_dir.filePath(QStringLiteral("marques.pdf"));
    QCOMPARE(cards::saveCardsPdf(path, QStringLiteral("Marques"), {QStringLiteral("JEU"), {}},
                                 {{QStringLiteral("Un"), description(3, 10)}}),
             PdfOutcome::Written);
    const QString prefix = m_dir.filePath(QStringLiteral("marques"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-gray"),
         QStringLiteral("-singlefile"), path, prefix});
    QImage page(prefix + QStringLiteral(".pgm"));
    QVERIFY(!page.isNull());
    QCOMPARE(page.width(), 2100);
    const auto inkAt = [&page](QPointF mm) {
        int darkest = 255;
        const QPoint px(qRound(mm.x() * 10), qRound(mm.y() * 10));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                darkest = qMin(darkest, qGray(page.pixel(px + QPoint(dx, dy))));
        return darkest < 160;
    };
    for (const QLineF &mark : cards::cutMarks())
        QVERIFY2(
            inkAt(mark.center()),
            qPrintable(
                QStringLiteral("no ink at %1, %2").arg(mark.center().x()).arg(mark.center().y())));
    for (QPointF corner : {QPointF(5, 5), QPointF(205, 5), QPointF(5, 292), QPointF(205, 292)})
        QVERIFY(!inkAt(corner));
}

// A drawing stopped by its progress leaves no file, and an older one as it was.
void TestCards::stoppedDrawingWritesNoFile()
{
    QList<SheetSpell> spells;
    for (int i = 0; i < 5; ++i)
        spells.append({QStringLiteral("Sort %1").arg(i), description(50, 10)});
    const QString path = m_dir.filePath(QStringLiteral("arret.pdf"));
    int calls = 0;
    const auto stopAtTwo = [&calls](int done, int total) {
        ++calls;
        return !(done == 2 && total == 5);
    };
    QCOMPARE(cards::saveCardsPdf(path, QStringLiteral("Arrêt"), {}, spells, stopAtTwo),
             PdfOutcome::Cancelled);
    QCOMPARE(calls, 2);
    QVERIFY(!QFile::exists(path));

    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    QCOMPARE(cards::saveCardsPdf(path, QStringLiteral("Arrêt"), {}, spells, stopAtTwo),
             PdfOutcome::Cancelled);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older"));
}

// The sheet's PDF: the sheet's words, its pages, its title, embedded fonts.
void TestCards::sheetPdfIsRealText()
{
    const QList<SheetSpell> spells{
        {QStringLiteral("Boule de feu"), fixture(QStringLiteral("desc-boule-de-feu.rtf"))},
        {QStringLiteral("Mur de mots"), description(1500, 10)},
        {QStringLiteral("Puces"), fixture(QStringLiteral("wordpad-symbol-bullets.rtf"))},
    };
    const QString path = m_dir.filePath(QStringLiteral("feuille.pdf"));
    int pagesSeen = 0;
    QCOMPARE(sheet::saveSheetPdf(path, QStringLiteral("ROYAUMES"), QStringLiteral("ÉLODIE"), spells,
                                 [&pagesSeen](int done, int) {
                                     pagesSeen = done;
                                     return true;
                                 }),
             PdfOutcome::Written);
    QTextDocument doc;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(8.25);
    doc.setDefaultFont(font);
    sheet::compose(&doc, QStringLiteral("ROYAUMES"), QStringLiteral("ÉLODIE"), spells);
    QCOMPARE(sorted(pdfWords(path)), sorted(words(doc.toPlainText())));
    QVERIFY(pagesSeen > 1);
    QCOMPARE(pdfInfo(path, QStringLiteral("Pages")).toInt(), pagesSeen);
    QCOMPARE(pdfInfo(path, QStringLiteral("Title")), QStringLiteral("Feuille - ROYAUMES - ÉLODIE"));
    for (const auto &[name, embedded] : pdfFonts(path))
        QVERIFY2(embedded, qPrintable(name + QStringLiteral(" not embedded")));
}

QTEST_MAIN(TestCards)
#include "tst_cards.moc"

#include "sheet/paged_output.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>

namespace quorv
{

namespace
{

// The resolution of the PDF files: the one at which their text is laid out.
constexpr int PdfResolution = 1200;
// The margins of a printed document, in centimetres.
constexpr qreal MarginCm = 2;
// The DPI in which a document's own lengths (its margins) are counted.
constexpr qreal SourceDpi = 96;

} // namespace

PdfOutcome writePdf(const QString &path, const QString &title,
                    const std::function<bool(QPdfWriter &)> &draw)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return PdfOutcome::Failed;
    bool drawn = false;
    {
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("QUORV"));
        pdf.setResolution(PdfResolution);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        drawn = draw(pdf);
    } // the PDF is finished when its writer goes
    if (!drawn) {
        // Stopped by its progress, unless the file failed under the writer.
        const bool failed = file.error() != QFileDevice::NoError;
        file.cancelWriting();
        return failed ? PdfOutcome::Failed : PdfOutcome::Cancelled;
    }
    if (file.size() == 0) {
        file.cancelWriting();
        return PdfOutcome::Failed;
    }
    return file.commit() ? PdfOutcome::Written : PdfOutcome::Failed;
}

bool printDocument(QTextDocument &doc, QPagedPaintDevice &device, const Progress &progress)
{
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        return false;

    // Laid out for the device, in pages the size of the device's page, its
    // text kept 2 cm from the page's edges.
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    layout->setPaintDevice(&device);
    const int margin = int(MarginCm / 2.54 * SourceDpi);
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setLeftMargin(margin);
    frame.setRightMargin(margin);
    frame.setTopMargin(margin);
    frame.setBottomMargin(margin);
    doc.rootFrame()->setFrameFormat(frame);

    const qreal scaleX = device.logicalDpiX() / SourceDpi;
    const qreal scaleY = device.logicalDpiY() / SourceDpi;
    const QRectF body(0, 0, device.width(), device.height());
    const QFont numberFont = doc.defaultFont();
    const QFontMetricsF numbers(numberFont, &device);
    const QPointF numberAt(body.width() - margin * scaleX, body.height() - margin * scaleY +
                                                               numbers.ascent() +
                                                               5 * device.logicalDpiY() / 72.0);
    doc.setPageSize(body.size());

    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout draws every line that touches its clip; the last line of
        // the page before ends where this one begins.
        context.clip = view.adjusted(0, 1, 0, -1);
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.setClipping(false);
        painter.setFont(numberFont);
        const QString number = QString::number(page + 1);
        painter.drawText(
            QPointF(numberAt.x() - numbers.horizontalAdvance(number), numberAt.y() + view.top()),
            number);
        painter.restore();
        if (progress && !progress(page + 1, pages)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

PdfOutcome saveDocumentPdf(const QString &path, const QString &title, QTextDocument &doc,
                           const Progress &progress)
{
    return writePdf(path, title,
                    [&](QPdfWriter &pdf) { return printDocument(doc, pdf, progress); });
}

} // namespace quorv

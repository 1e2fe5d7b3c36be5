#include "shell/printer.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTextDocument>

namespace quorv
{

Printer::Outcome SystemPrinter::print(const QTextDocument &doc, const QString &jobName)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return Outcome::NoPrinter;
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid())
        return Outcome::Failed;
    printer.setDocName(jobName);
    printer.setCreator(QStringLiteral("QUORV"));
    doc.print(&printer);
    return printer.printerState() == QPrinter::Error ? Outcome::Failed : Outcome::Printed;
}

Printer::Outcome SystemPrinter::printPages(const PageDrawing &draw, const QString &jobName)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return Outcome::NoPrinter;
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid())
        return Outcome::Failed;
    printer.setDocName(jobName);
    printer.setCreator(QStringLiteral("QUORV"));
    printer.setFullPage(true);
    if (!draw(printer)) {
        if (printer.printerState() == QPrinter::Error)
            return Outcome::Failed;
        printer.abort();
        return Outcome::Cancelled;
    }
    return printer.printerState() == QPrinter::Error ? Outcome::Failed : Outcome::Printed;
}

QString SystemPrinter::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

bool savePdf(const QTextDocument &doc, const QString &path, const QString &title)
{
    // Written beside the file and put in its place once complete: a failed
    // write leaves an older file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("QUORV"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        doc.print(&pdf);
    } // the PDF is finished when its writer goes
    if (file.size() == 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace quorv

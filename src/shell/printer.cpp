#include "shell/printer.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTextDocument>

#include <memory>

namespace quorv
{

namespace
{

// The default printer, set up for a job of QUORV's; none when there is no default
// printer (outcome NoPrinter) or it cannot be used (outcome Failed).
std::unique_ptr<QPrinter> defaultPrinter(const QString &jobName, Printer::Outcome &outcome)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        outcome = Printer::Outcome::NoPrinter;
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) {
        outcome = Printer::Outcome::Failed;
        return nullptr;
    }
    printer->setDocName(jobName);
    printer->setCreator(QStringLiteral("QUORV"));
    return printer;
}

Printer::Outcome endOf(const QPrinter &printer)
{
    return printer.printerState() == QPrinter::Error ? Printer::Outcome::Failed
                                                     : Printer::Outcome::Printed;
}

} // namespace

Printer::Outcome SystemPrinter::print(const QTextDocument &doc, const QString &jobName)
{
    Outcome outcome = Outcome::Failed;
    const std::unique_ptr<QPrinter> printer = defaultPrinter(jobName, outcome);
    if (!printer)
        return outcome;
    doc.print(printer.get());
    return endOf(*printer);
}

Printer::Outcome SystemPrinter::printPages(const PageDrawing &draw, const QString &jobName)
{
    Outcome outcome = Outcome::Failed;
    const std::unique_ptr<QPrinter> printer = defaultPrinter(jobName, outcome);
    if (!printer)
        return outcome;
    printer->setFullPage(true);
    if (!draw(*printer)) {
        if (printer->printerState() == QPrinter::Error)
            return Outcome::Failed;
        printer->abort();
        return Outcome::Cancelled;
    }
    return endOf(*printer);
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

#pragma once

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QTextDocument;

namespace quorv
{

// The printer of the program: prints a document on the system's default
// printer, with no dialog. Windows receive one at construction: the
// application passes a SystemPrinter, tests a ScriptedPrinter.
class Printer
{
public:
    enum class Outcome {
        Printed,   // handed to the printing system
        NoPrinter, // the system has no default printer
        Failed,    // the printer refused the job
        Cancelled, // the drawing of the pages was stopped; the job was dropped
    };
    // Draws a job's pages on the printer, setting its page layout first; false
    // stops the job.
    using PageDrawing = std::function<bool(QPagedPaintDevice &device)>;
    virtual ~Printer() = default;
    // Prints doc, named jobName in the printer's queue.
    virtual Outcome print(const QTextDocument &doc, const QString &jobName) = 0;
    // Prints the pages that draw puts on the printer, its coordinates the whole
    // sheet of paper's, named jobName in the printer's queue.
    virtual Outcome printPages(const PageDrawing &draw, const QString &jobName) = 0;
};

// Qt's printing onto the system's default printer (CUPS on Linux).
class SystemPrinter : public Printer
{
public:
    Outcome print(const QTextDocument &doc, const QString &jobName) override;
    Outcome printPages(const PageDrawing &draw, const QString &jobName) override;
    // The default printer's name; empty when there is none.
    static QString defaultPrinterName();
};

// Writes doc as a PDF file of A4 pages titled title; false when the file could
// not be written.
bool savePdf(const QTextDocument &doc, const QString &path, const QString &title);

} // namespace quorv

#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPdfWriter;
class QTextDocument;

// Documents put on pages: PDF files, and the sheet drawn page by page on any
// paged device (a PDF writer, a printer). Qt Gui only.
namespace quorv
{

// Reports the work done so far out of the whole; false stops the work.
using Progress = std::function<bool(int done, int total)>;

enum class PdfOutcome {
    Written,   // the file is complete
    Cancelled, // the progress stopped it; no file was written
    Failed,    // the file could not be written
};

// Writes a PDF file of A4 pages titled title, whose pages draw puts on the
// writer (false: stopped). The file is written beside its place and put there
// once complete, so a failed or stopped write leaves an older file as it was.
PdfOutcome writePdf(const QString &path, const QString &title,
                    const std::function<bool(QPdfWriter &)> &draw);

// Prints doc on device as QTextDocument::print() does (A4, margins of 2 cm, the
// page's number at its foot) but page by page, with progress counting pages.
// Where Qt prints a copy, doc itself is laid out for the device: its margins
// and page size are the printed ones afterwards. false when progress stopped
// it or no painter could begin on the device.
bool printDocument(QTextDocument &doc, QPagedPaintDevice &device, const Progress &progress = {});

// Writes doc as a PDF file titled title, through printDocument().
PdfOutcome saveDocumentPdf(const QString &path, const QString &title, QTextDocument &doc,
                           const Progress &progress = {});

} // namespace quorv

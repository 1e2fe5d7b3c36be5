/*
 * Writes the sheet as a PDF by composing it in a fresh QTextDocument whose default font matches
 * the main window's box, then handing that document to saveDocumentPdf.
 */
#include "sheet/sheet_pdf.h"

#include <QTextDocument>

namespace quorv::sheet
{

PdfOutcome saveSheetPdf(const QString &path, const QString &game, const QString &character,
                        const QList<SheetSpell> &spells, const Progress &progress)
{
    QTextDocument doc;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(8.25);
    doc.setDefaultFont(font);
    compose(&doc, game, character, spells);
    return saveDocumentPdf(path, QStringLiteral("Feuille - %1 - %2").arg(game, character), doc,
                           progress);
}

} // namespace quorv::sheet

#pragma once

#include "sheet/paged_output.h"
#include "sheet/sheet.h"

namespace quorv::sheet
{

// Writes the sheet of character as a PDF file titled "Feuille - GAME - CHARACTER":
// the document that the main window's box shows, from a box whose base font is
// the window's own (Times New Roman, 8.25 points); progress counts pages.
PdfOutcome saveSheetPdf(const QString &path, const QString &game, const QString &character,
                        const QList<SheetSpell> &spells, const Progress &progress = {});

} // namespace quorv::sheet

/*
 * Feuille toggles the character sheet: when it is shown it is hidden; otherwise it checks for a
 * current character and known spells, reads each spell from the catalogue under a wait cursor and
 * hands the names and descriptions to the window, which composes and shows the sheet. Imprimer
 * prints a copy of the shown sheet. When there is no default printer or printing fails, it asks
 * whether to save the sheet as a PDF file instead, which saveAsPdf does.
 */
#include "commands/sheet_commands.h"

#include "commands/card_commands.h"
#include "main_window/fquorv.h"
#include "session/session.h"
#include "sheet/sheet.h"
#include "shell/dialogs.h"
#include "shell/printer.h"
#include "store/catalogue.h"
#include "store/quoting.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTextDocument>

namespace quorv::bQuorv
{

namespace
{

const QString SheetTitle = QStringLiteral("QUORV");
const QString PrintTitle = QStringLiteral("Impression");

// Asks where to save the sheet as a PDF file, and saves it there.
void saveAsPdf(Dialogs &dialogs, const QTextDocument &sheet, const QString &heading)
{
    // An empty path means the user cancelled the file dialog, so nothing is written and no warning
    // is shown.
    const QString path = askPdfPath(dialogs, QStringLiteral("Enregistrer la Feuille en PDF"),
                                    QStringLiteral("Feuille"), heading);
    if (path.isEmpty())
        return;
    if (!savePdf(sheet, path, QStringLiteral("Feuille - ") + heading))
        dialogs.warning(notSaved(path), PrintTitle);
}

// The wait cursor while a long sheet is built or printed.
class Busy
{
public:
    // The override cursor is set on construction and restored on destruction; copying is deleted
    // so that each set is matched by exactly one restore.
    Busy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QGuiApplication::restoreOverrideCursor(); }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
};

} // namespace

void Feuille(fQUORV &f, const Services &s)
{
    Catalogue &catalogue = s.catalogue;
    Dialogs &dialogs = s.dialogs;
    // The same command both shows and hides the sheet, so a second press hides it without reading
    // the catalogue.
    if (f.isSheetShown()) {
        f.hideSheet();
        return;
    }
    const QString character = f.session().character();
    if (character.isEmpty()) {
        dialogs.warning(QStringLiteral("Choisissez le perso dont vous voulez afficher la Feuille."),
                        SheetTitle);
        return;
    }
    const QList<int> numbers = f.knownSpells();
    if (numbers.isEmpty()) {
        dialogs.warning(QStringLiteral("Choisissez au moins un quorv pour le personnage."),
                        SheetTitle);
        return;
    }

    // The cursor is held in an optional so it can be reset before the error box appears; on the
    // other paths it lasts until Feuille returns, after showSheet.
    std::optional<Busy> busy(std::in_place);
    QList<SheetSpell> spells;
    spells.reserve(numbers.size());
    for (const int num : numbers) {
        Result<std::optional<Spell>> spell = catalogue.spell(num);
        if (!spell) {
            // The catalogue could not be read: no half-built sheet.
            busy.reset();
            dialogs.error(spell.message(), SheetTitle);
            return;
        }
        if (!spell->has_value())
            continue; // deleted meanwhile elsewhere: it has no place on the sheet
        spells.append({std::move((*spell)->name), std::move((*spell)->description)});
    }

    const QString game = f.session().game();
    // The lambda captures game, character and spells by reference, so showSheet must call it
    // before Feuille returns.
    f.showSheet(QString::fromLatin1(sheet::BaseFamily), true, [&](const QFont &base) {
        return sheet::composeRtf(base, game, character, spells);
    });
}

void Imprimer(fQUORV &f, const Services &s)
{
    Dialogs &dialogs = s.dialogs;
    if (!f.isSheetShown()) {
        dialogs.warning(QStringLiteral("Affichez la feuille que vous voulez Imprimer."),
                        PrintTitle);
        return;
    }
    // The copy's heading names both the print job and the PDF file's title.
    const fQUORV::SheetCopy sheet = f.copySheet();
    const QString &heading = sheet.heading;
    const Printer::Outcome outcome =
        s.printer.print(*sheet.document, QStringLiteral("Feuille - ") + heading);
    if (outcome == Printer::Outcome::Printed)
        return;

    // Any outcome other than Printed or NoPrinter is reported as a failed print.
    const QString problem = outcome == Printer::Outcome::NoPrinter
                                ? QStringLiteral("Aucune imprimante par défaut n'est installée.")
                                : QStringLiteral("L'impression de la Feuille a échoué.");
    if (dialogs.question(problem + QStringLiteral("\r\nVoulez-vous enregistrer la Feuille dans "
                                                  "un fichier PDF\u00A0?"),
                         PrintTitle))
        saveAsPdf(dialogs, *sheet.document, heading);
}

} // namespace quorv::bQuorv

#pragma once

#include "commands/services.h"
#include "sheet/sheet.h"
#include "store/result.h"

#include <QList>
#include <QString>

namespace quorv
{
class Catalogue;
class fQUORV;
} // namespace quorv

// Spell cards and PDF files of the sheet and the cards: the commands of the main
// window's right-click menus, and the reads that the command line shares.
namespace quorv::bQuorv
{

// Spells read whole for a sheet or cards, or the French reason they could not be.
using SpellsRead = Result<QList<SheetSpell>>;

// A character's known spells in the order of the lists (French order of names).
SpellsRead knownSpells(Catalogue &catalogue, const QString &character);
// The spells of a game, in the same order.
SpellsRead gameSpells(Catalogue &catalogue, const QString &game);
// The spells numbered numbers, in that order; spells deleted meanwhile are left out.
SpellsRead spellsNumbered(Catalogue &catalogue, const QList<int> &numbers);

// A PDF file's name made of a heading, without the characters that no file name
// may hold: "<JEU> - <PERSO>.pdf"; whenEmpty names it when nothing is left.
QString pdfFileName(const QString &heading, const QString &whenEmpty = QStringLiteral("QUORV"));
// "Le fichier « path » n'a pas pu être enregistré : " and the cause, as far as the
// place tells it (no folder, a folder in its place, no right to write, a full disk).
QString notSaved(const QString &path);
// Asks where to save a PDF file of a kind ("Cartes", "Feuille") named after heading
// ("KIND - heading.pdf"), in the folder of the PDF file saved last in this run, else
// the documents folder; ".pdf" is added when the user left it out. Empty when the
// user cancelled.
QString askPdfPath(Dialogs &dialogs, const QString &title, const QString &kind,
                   const QString &heading);

// The spells that cards are made of.
enum class CardSpells {
    Known,    // the current character's known spells
    Game,     // all the spells of the current game
    Selected, // the selected spells of the game's spell list
};

// Prints the cards on the default printer; when there is none or printing fails,
// offers to save them as a PDF file instead.
void Cartes(fQUORV &f, const Services &s, CardSpells which);
// Asks where to save the cards as a PDF file, and saves them there.
void CartesPdf(fQUORV &f, const Services &s, CardSpells which);
// Asks where to save the sheet of the current character as a PDF file, and
// saves it there, whether the sheet is shown or not.
void FeuillePdf(fQUORV &f, const Services &s);

// For the command line: writes the cards or the sheet of character, a character
// of game, as a PDF file at path. Names may be typed in any case. Fails with the
// French reason.
enum class PdfOf { Cards, Sheet };
Result<void> writePdfOf(Catalogue &catalogue, PdfOf what, const QString &game,
                        const QString &character, const QString &path);

} // namespace quorv::bQuorv

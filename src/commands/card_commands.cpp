/*
 * Gathers a game's or a character's spells, reads each one whole from the catalogue, and prints
 * them as cards or writes cards or a character sheet to a PDF file. gather picks the spells for a
 * CardSpells choice and builds the footer. Cartes prints them and offers a PDF when printing
 * fails; CartesPdf and FeuillePdf save straight to a file chosen through askPdfPath. Work shows
 * progress while the output is made and closes it before any warning box. writePdfOf does the same
 * saving without any box: names may be typed in any case, and every problem comes back as a
 * Failure message.
 */
#include "commands/card_commands.h"

#include "main_window/fquorv.h"
#include "sheet/cards.h"
#include "sheet/paged_output.h"
#include "sheet/sheet_pdf.h"
#include "shell/dialogs.h"
#include "shell/printer.h"
#include "shell/progress.h"
#include "store/catalogue.h"
#include "store/chosen_list.h"
#include "store/quoting.h"
#include "store/typed_name.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <optional>

namespace quorv::bQuorv
{

namespace
{

const QString CardsTitle = QStringLiteral("Cartes de sorts");
const QString SheetPdfTitle = QStringLiteral("Enregistrer la Feuille en PDF");
const QString CardsPdfTitle = QStringLiteral("Enregistrer les cartes en PDF");
const QString PdfFilter = QStringLiteral("Documents PDF (*.pdf)");

// Keeps the order of refs. Spells deleted since the refs were read are dropped by spellsNumbered,
// so the result may be shorter.
SpellsRead readWhole(Catalogue &catalogue, const QList<SpellRef> &refs)
{
    QList<int> numbers;
    numbers.reserve(refs.size());
    for (const SpellRef &ref : refs)
        numbers.append(ref.num);
    return spellsNumbered(catalogue, numbers);
}

// The cards of a command: their spells and what their footer says.
struct Deck {
    QList<SheetSpell> spells;
    cards::Footer footer;
};

// The spells of the cards the user asked for; a warning or an error says why
// there are none.
std::optional<Deck> gather(fQUORV &f, const Services &s, CardSpells which)
{
    Dialogs &dialogs = s.dialogs;
    const QString game = f.currentGame();
    const QString character = f.currentCharacter();
    // Starts as an empty list. A CardSpells value outside the three cases leaves it empty and ends
    // in the no-spell warning below.
    SpellsRead read = QList<SheetSpell>();
    switch (which) {
    case CardSpells::Known:
        if (character.isEmpty()) {
            dialogs.warning(
                QStringLiteral("Choisissez le perso dont vous voulez les cartes de sorts."),
                CardsTitle);
            return std::nullopt;
        }
        read = knownSpells(s.catalogue, character);
        break;
    case CardSpells::Game:
        if (game.isEmpty()) {
            dialogs.warning(
                QStringLiteral("Choisissez le jeu dont vous voulez les cartes de sorts."),
                CardsTitle);
            return std::nullopt;
        }
        read = gameSpells(s.catalogue, game);
        break;
    case CardSpells::Selected: {
        // Only this case needs no current character or game, just a selection in the game's list.
        const QList<int> numbers = f.selectedSpells(fQUORV::Place::GameSpells);
        if (numbers.isEmpty()) {
            dialogs.warning(QStringLiteral("Choisissez dans la liste du jeu les sorts dont vous "
                                           "voulez les cartes."),
                            CardsTitle);
            return std::nullopt;
        }
        read = spellsNumbered(s.catalogue, numbers);
        break;
    }
    }
    if (!succeeded(read, dialogs, CardsTitle))
        return std::nullopt;
    // Game and Selected share the message naming the game; Known has its own message.
    if (read->isEmpty()) {
        dialogs.warning(which == CardSpells::Known
                            ? QStringLiteral("Choisissez au moins un quorv pour le personnage.")
                            : QStringLiteral("Le jeu %1 n'a aucun sort.").arg(quoted(game)),
                        CardsTitle);
        return std::nullopt;
    }
    // A character's name stands only on the cards of the spells that character knows.
    return Deck{std::move(*read), {game, which == CardSpells::Known ? character : QString()}};
}

// The progress of one piece of work, on the services' progress or a box of
// the window's own; it ends when this goes.
class Work
{
public:
    // Uses the services' progress when one is given, else a DialogProgress owned here with the
    // window as parent. m_progress then points into m_own, so both must live and die together.
    Work(fQUORV &f, const Services &s, const QString &label)
    {
        if (s.progress) {
            m_progress = s.progress;
        } else {
            m_own.emplace(&f);
            m_progress = &*m_own;
        }
        m_progress->begin(label);
    }
    // Ending in the destructor is why callers wrap the work in inner braces: the progress is
    // closed before notSaved or a question box appears.
    ~Work() { m_progress->end(); }
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    // The callable holds the bare pointer, so it must not be called after this Work is gone.
    Progress progress()
    {
        return [p = m_progress](int done, int total) { return p->advance(done, total); };
    }

private:
    std::optional<DialogProgress> m_own;
    WorkProgress *m_progress = nullptr;
};

const QString CardsLabel = QStringLiteral("Préparation des cartes de sorts…");
const QString SheetLabel = QStringLiteral("Préparation de la Feuille…");

void saveCards(fQUORV &f, const Services &s, const Deck &deck)
{
    const QString heading = deck.footer.text();
    const QString path = askPdfPath(s.dialogs, CardsPdfTitle, QStringLiteral("Cartes"), heading);
    if (path.isEmpty())
        return;
    // Declared outside the block so the result survives the end of the progress.
    PdfOutcome outcome;
    {
        Work work(f, s, CardsLabel);
        outcome = cards::saveCardsPdf(path, CardsTitle + QStringLiteral(" - ") + heading,
                                      deck.footer, deck.spells, work.progress());
    }
    // Only Failed gives a warning; any other outcome shows nothing.
    if (outcome == PdfOutcome::Failed)
        s.dialogs.warning(notSaved(path), CardsPdfTitle);
}

} // namespace

// Reads one spell per number, in the given order, and a repeated number gives a repeated card. The
// first failed read returns its failure at once, and the spells already read are discarded. A
// number that no spell carries is skipped rather than treated as an error.
SpellsRead spellsNumbered(Catalogue &catalogue, const QList<int> &numbers)
{
    QList<SheetSpell> spells;
    spells.reserve(numbers.size());
    for (const int num : numbers) {
        Result<std::optional<Spell>> spell = catalogue.spell(num);
        if (!spell)
            return spell.failure();
        if (!spell->has_value())
            continue; // deleted meanwhile elsewhere
        spells.append({std::move((*spell)->name), std::move((*spell)->description)});
    }
    return spells;
}

// Reads the list from the catalogue, not from the window. A character with no stored list, or an
// empty one, gives an empty list, not a failure. The spells are sorted by name before being read
// whole.
SpellsRead knownSpells(Catalogue &catalogue, const QString &character)
{
    const Result<std::optional<QString>> chosen = catalogue.chosenOf(character);
    if (!chosen)
        return chosen.failure();
    if (!chosen->has_value() || (*chosen)->isEmpty())
        return QList<SheetSpell>();
    Result<QList<SpellRef>> known = catalogue.resolve(Decouper(**chosen, QStringLiteral(",")));
    if (!known)
        return known.failure();
    sortByName(*known);
    return readWhole(catalogue, *known);
}

// Keeps the order in which the catalogue lists the game's spells.
SpellsRead gameSpells(Catalogue &catalogue, const QString &game)
{
    const Result<QList<SpellRef>> spells = catalogue.spellsOfGame(game);
    if (!spells)
        return spells.failure();
    return readWhole(catalogue, *spells);
}

// The checks run in order and the first that matches gives the cause. For example, a missing
// folder is reported even if the disk is also full.
QString notSaved(const QString &path)
{
    // The writers say only that they failed: the cause is read off the place.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString cause = QStringLiteral("l'écriture a échoué");
    if (!folder.exists())
        cause = QStringLiteral("son dossier n'existe pas");
    else if (!folder.isDir())
        cause =
            QStringLiteral("%1 n'est pas un dossier").arg(quotedPath(folder.absoluteFilePath()));
    else if (file.isDir())
        cause = QStringLiteral("c'est un dossier");
    else if (!folder.isWritable())
        cause = QStringLiteral("QUORV n'a pas le droit d'écrire dans son dossier");
    else if (file.exists() && !file.isWritable())
        cause = QStringLiteral("il est protégé en écriture");
    else if (const QStorageInfo disk(folder.absoluteFilePath());
             disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
        cause = QStringLiteral("le disque est plein");
    return QStringLiteral("Le fichier %1 n'a pas pu être enregistré : %2.")
        .arg(quotedPath(path), cause);
}

// The static lastFolder is shared by every title and kind during one run. Fallback order: last
// folder, then the documents folder, then home, each used only if it exists.
QString askPdfPath(Dialogs &dialogs, const QString &title, const QString &kind,
                   const QString &heading)
{
    // The folder of the PDF file saved last in this run, else the documents folder.
    static QString lastFolder;
    QString folder = lastFolder;
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // With an empty heading the suggested name is the kind alone, e.g. "Cartes.pdf"; FeuillePdf
    // suggests "Feuille - GAME - PERSO.pdf".
    const QString name =
        pdfFileName(heading.isEmpty() ? kind : kind + QStringLiteral(" - ") + heading);
    QString path = dialogs.saveFileName(title, QDir(folder).filePath(name), PdfFilter);
    // An empty path means the user cancelled; it is returned as is, and lastFolder is left
    // unchanged.
    if (path.isEmpty())
        return path;
    // The case-insensitive check keeps "x.PDF" as typed and turns "x" into "x.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    lastFolder = QFileInfo(path).absolutePath();
    return path;
}

// simplified() trims the ends and folds inner runs of whitespace into one space. Characters
// forbidden in file names on common systems, and control characters below 0x20, become
// underscores, e.g. "A/B: C" gives "A_B_ C.pdf". whenEmpty applies only when nothing is left.
QString pdfFileName(const QString &heading, const QString &whenEmpty)
{
    QString name = heading.simplified();
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
            c == u'<' || c == u'>' || c == u'|' || c.unicode() < 0x20)
            c = u'_';
    if (name.isEmpty())
        name = whenEmpty;
    return name + QStringLiteral(".pdf");
}

void Cartes(fQUORV &f, const Services &s, CardSpells which)
{
    const std::optional<Deck> deck = gather(f, s, which);
    if (!deck)
        return;
    const QString heading = deck->footer.text();
    Printer::Outcome outcome;
    {
        Work work(f, s, CardsLabel);
        // Taken before the lambda so that the lambda can capture it by reference. printPages calls
        // the lambda only while work is still alive.
        const Progress progress = work.progress();
        outcome = s.printer.printPages(
            [&](QPagedPaintDevice &device) {
                return cards::drawCards(device, deck->footer, deck->spells, progress);
            },
            CardsTitle + QStringLiteral(" - ") + heading);
    }
    // A printed or cancelled job ends the command. A missing printer or a failure offers to save
    // the same deck as a PDF, without reading the catalogue again.
    if (outcome == Printer::Outcome::Printed || outcome == Printer::Outcome::Cancelled)
        return;
    const QString problem = outcome == Printer::Outcome::NoPrinter
                                ? QStringLiteral("Aucune imprimante par défaut n'est installée.")
                                : QStringLiteral("L'impression des cartes a échoué.");
    if (s.dialogs.question(problem + QStringLiteral("\r\nVoulez-vous enregistrer les cartes dans "
                                                    "un fichier PDF\u00A0?"),
                           CardsTitle))
        saveCards(f, s, *deck);
}

void CartesPdf(fQUORV &f, const Services &s, CardSpells which)
{
    if (const std::optional<Deck> deck = gather(f, s, which))
        saveCards(f, s, *deck);
}

void FeuillePdf(fQUORV &f, const Services &s)
{
    const QString game = f.currentGame();
    const QString character = f.currentCharacter();
    // A sheet belongs to a character. The game is taken as the window shows it and only serves the
    // heading and the sheet's text.
    if (character.isEmpty()) {
        s.dialogs.warning(
            QStringLiteral("Choisissez le perso dont vous voulez enregistrer la Feuille."),
            SheetPdfTitle);
        return;
    }
    const SpellsRead read = knownSpells(s.catalogue, character);
    if (!succeeded(read, s.dialogs, SheetPdfTitle))
        return;
    if (read->isEmpty()) {
        s.dialogs.warning(QStringLiteral("Choisissez au moins un quorv pour le personnage."),
                          SheetPdfTitle);
        return;
    }
    const QString heading = game + QStringLiteral(" - ") + character;
    const QString path = askPdfPath(s.dialogs, SheetPdfTitle, QStringLiteral("Feuille"), heading);
    if (path.isEmpty())
        return;
    PdfOutcome outcome;
    {
        Work work(f, s, SheetLabel);
        outcome = sheet::saveSheetPdf(path, game, character, *read, work.progress());
    }
    if (outcome == PdfOutcome::Failed)
        s.dialogs.warning(notSaved(path), SheetPdfTitle);
}

// Finds the stored spelling of each name with typedName, then checks that the character belongs to
// the game before writing. Nothing is shown to the user and there is no progress.
Result<void> writePdfOf(Catalogue &catalogue, PdfOf what, const QString &game,
                        const QString &character, const QString &path)
{
    // Names are stored in upper case; they may be typed otherwise (typedName).
    const Result<QStringList> games = catalogue.games();
    if (!games)
        return games.failure();
    const std::optional<QString> theGame = typedName(*games, game);
    if (!theGame)
        return Failure{QStringLiteral("Le jeu %1 n'existe pas.").arg(quoted(game)), {}};
    const Result<QList<CharacterRef>> characters = catalogue.characters();
    if (!characters)
        return characters.failure();
    QStringList names, ofTheGame;
    for (const CharacterRef &c : *characters) {
        names << c.name;
        if (c.game == *theGame)
            ofTheGame << c.name;
    }
    const std::optional<QString> theCharacter = typedName(names, character);
    if (!theCharacter)
        return Failure{QStringLiteral("Le perso %1 n'existe pas.").arg(quoted(character)), {}};
    // typedName returned a name taken from names, so found is never null here. With duplicate
    // names, the last match wins.
    const CharacterRef *found = nullptr;
    for (const CharacterRef &c : *characters)
        if (c.name == *theCharacter)
            found = &c;
    // The message uses the stored spellings of both names, not the ones typed.
    if (!ofTheGame.contains(*theCharacter))
        return Failure{QStringLiteral("Le perso %1 n'est pas un perso du jeu %2.")
                           .arg(quoted(found->name), quoted(*theGame)),
                       {}};
    const SpellsRead read = knownSpells(catalogue, found->name);
    if (!read)
        return read.failure();
    if (read->isEmpty())
        return Failure{
            QStringLiteral("Le perso %1 ne connaît aucun sort.").arg(quoted(found->name)), {}};
    // Built from the stored record. found->game equals *theGame once the check above has passed.
    const cards::Footer footer{found->game, found->name};
    const PdfOutcome outcome =
        what == PdfOf::Cards
            ? cards::saveCardsPdf(path, CardsTitle + QStringLiteral(" - ") + footer.text(), footer,
                                  *read)
            : sheet::saveSheetPdf(path, found->game, found->name, *read);
    // Any outcome other than Written becomes a Failure carrying notSaved's guessed cause.
    if (outcome != PdfOutcome::Written)
        return Failure{notSaved(path), {}};
    return {};
}

} // namespace quorv::bQuorv

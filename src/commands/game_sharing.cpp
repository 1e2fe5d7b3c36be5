/*
 * Carries games between catalogues and files, and turns dropped RTF and text files into spells.
 * installGameSharing connects the game list's export and import entries and the window's file
 * drops to ExporterJeu, ImporterJeu and DeposerSorts. An import goes in steps: the file is opened
 * on the calling thread to list its games, the user picks one and, through chooseTarget, a new
 * name or a way to merge, then an ImportRun opens the file again on its CatalogueWorker and writes
 * there. Exports and dropped spells are written directly, without a worker.
 */
#include "commands/game_sharing.h"

#include "commands/spell_files.h"
#include "main_window/fquorv.h"
#include "shell/dialogs.h"
#include "store/catalogue.h"
#include "store/catalogue_worker.h"
#include "store/quoting.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>

#include <algorithm>

namespace quorv
{

namespace
{

const QString ExportTitle = QStringLiteral("Exporter le jeu");
const QString ImportTitle = QStringLiteral("Importer un jeu");
const QString DropTitle = QStringLiteral("Ajouter des sorts");
// The five line breaks that open every input box of the commands.
const QString Breaks = QStringLiteral("\r\n\r\n\r\n\r\n\r\n");
// Bounds chooseTarget's loop: after 20 rounds whose names all collide or are refused, the import
// is dropped as if the user had cancelled.
constexpr int MaxAttempts = 20;

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the documents location is empty or is not an existing
    // folder.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// A file name made of a game's name: what no file system takes becomes "_".
QString fileNameFor(const QString &game)
{
    QString name;
    for (const QChar c : game) {
        const bool forbidden =
            c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c);
        name += forbidden ? QLatin1Char('_') : c;
    }
    // Trimming comes before the leading dots go, so " .a:b " becomes ".a_b" and then "a_b"; a name
    // left empty, such as "...", gives "JEU".
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("JEU") : name;
}

// Asks what to do with a game name the catalogue already has: merge (and how), or
// another name. False when the user cancels.
bool chooseTarget(const Services &s, ImportChoice &choice)
{
    // Each round checks the name the game would come in under: choice.as when set, else the source
    // name in upper case ("Dune" is checked as "DUNE"). A free name returns true without touching
    // choice.merge.
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const QString target = choice.as.isEmpty() ? choice.game.toUpper() : choice.as;
        const Result<bool> exists = s.catalogue.gameExists(target);
        if (!succeeded(exists, s.dialogs, ImportTitle))
            return false;
        if (!*exists)
            return true;
        const int how = s.dialogs.choose(
            QStringLiteral("Le jeu %1 existe déjà dans ce catalogue.").arg(quoted(target)),
            ImportTitle,
            {QStringLiteral("Fusionner avec lui"), QStringLiteral("L'importer sous un autre nom")});
        // A negative answer means the box was closed without a choice, which cancels the whole
        // import.
        if (how < 0)
            return false;
        if (how == 0) {
            const int spells = s.dialogs.choose(
                QStringLiteral(
                    "Quand un sort importé porte le nom d'un sort de %1\u00A0:\n"
                    "Garder les deux : le nouveau est nommé «\u00A0Nom (2)\u00A0».\n"
                    "Remplacer : le sort existant prend la description importée (un sort "
                    "importé pour un sort existant, s'ils sont plusieurs du même nom).\n"
                    "Laisser de côté : le sort existant reste tel quel.\n"
                    "Un sort importé sans sort du même nom à remplacer ou laisser est ajouté.\n"
                    "Un personnage du jeu importé qui existe déjà\u00A0: Garder les deux "
                    "l'ajoute sous «\u00A0NOM (2)\u00A0», Remplacer lui garde ses sorts connus "
                    "et lui apprend ceux du fichier, Laisser de côté le laisse tel quel.")
                    .arg(quoted(target)),
                ImportTitle,
                {QStringLiteral("Garder les deux"), QStringLiteral("Remplacer"),
                 QStringLiteral("Laisser de côté")});
            if (spells < 0)
                return false;
            choice.merge = true;
            // Index 0 keeps both, 1 replaces, and any other index skips.
            choice.onExisting = spells == 0   ? OnExistingSpell::KeepBoth
                                : spells == 1 ? OnExistingSpell::Replace
                                              : OnExistingSpell::Skip;
            return true;
        }
        // The colliding name is offered as the default. An empty answer cancels; a name refused by
        // checkedGameName is reported and the next round checks the previous target again, since
        // choice.as changes only on success.
        const QString answer = s.dialogs.input(
            Breaks + QStringLiteral("Entrez le nom sous lequel importer le jeu\u00A0:"),
            ImportTitle, target);
        if (answer.isEmpty())
            return false;
        if (const Result<QString> name = checkedGameName(answer);
            succeeded(name, s.dialogs, ImportTitle))
            choice.as = *name;
    }
    return false;
}

// An import under way: its worker and its box, which go with the window when it
// closes first (the worker is then stopped, nothing written).
class ImportRun : public QObject
{
public:
    // Parented to the window, so it is deleted with it; the worker works on the same catalogue as
    // the services.
    ImportRun(fQUORV &f, const Services &s)
        : QObject(&f), m_window(&f), m_services(s), m_worker(s.catalogue)
    {
        // A range of 0 to 0 shows a busy bar until the first progress report sets a value.
        m_box = new QProgressDialog(QStringLiteral("Importation du jeu…"),
                                    QStringLiteral("Annuler"), 0, 0, &f);
        m_box->setObjectName(QStringLiteral("importation"));
        m_box->setWindowTitle(ImportTitle);
        // Beside the window, which goes on answering: its value is set without
        // letting any event run.
        m_box->setWindowModality(Qt::NonModal);
        // With auto reset and auto close off, the box stays up until ended deletes it; it appears
        // only when the import lasts more than a second.
        m_box->setAutoReset(false);
        m_box->setAutoClose(false);
        m_box->setMinimumDuration(1000);
        // Cancelling only asks the worker to stop; the box and the run go away in ended, once the
        // worker reports back.
        connect(m_box, &QProgressDialog::canceled, this, [this] { m_worker.stop(); });
    }
    // m_box is a QPointer, so this delete does nothing when ended or the window has already
    // deleted the box.
    ~ImportRun() override { delete m_box; }

    void start(const QString &file, const ImportChoice &choice)
    {
        // file and choice are captured by value because the job runs on the worker's thread with
        // the worker's catalogue; the progress handler checks m_box since the box may already be
        // gone.
        m_worker.start<ImportReport>(
            [file, choice](Catalogue &c,
                           const CatalogueWorker::Progress &progress) -> Result<ImportReport> {
                // The file is read again from the worker's thread.
                const Result<std::unique_ptr<GameSource>> source = openGameSource(file, c.path());
                if (!source)
                    return source.failure();
                return importGame(**source, c, choice, progress);
            },
            [this](int done, int) {
                if (m_box)
                    m_box->setValue(done);
            },
            [this](Result<ImportReport> report) { ended(std::move(report)); });
    }

private:
    void ended(Result<ImportReport> report)
    {
        // The box is deleted and the run scheduled for deletion before any outcome is looked at,
        // so failures and stops free it too; deleteLater leaves m_services usable until this call
        // returns.
        delete m_box;
        deleteLater();
        const Services &s = m_services;
        // Stopped by the user: nothing was written, nothing to say.
        if (!report && report.failure().stopped)
            return;
        if (!succeeded(report, s.dialogs, ImportTitle))
            return;
        s.dialogs.information(report->summary(), ImportTitle);
        // The window may have closed while the import ran; the summary is still shown, but no list
        // is reloaded.
        if (!m_window)
            return;
        // Both lists are reloaded before chooseGame, so the imported game, possibly new or
        // renamed, is already in the game list when it is chosen.
        bQuorv::ChargerListe(*m_window, s, Jeu);
        bQuorv::ChargerListe(*m_window, s, Perso);
        m_window->chooseGame(report->game);
    }

    QPointer<fQUORV> m_window;
    const Services m_services;
    CatalogueWorker m_worker;
    QPointer<QProgressDialog> m_box;
};

} // namespace

void installGameSharing(fQUORV &f, const Services &services)
{
    // Each handler holds its own copy of the services and a raw pointer to the window, which owns
    // the actions and connections that use them.
    const Services s = services;
    fQUORV *w = &f;
    auto *exportAction = new QAction(QStringLiteral("Exporter le jeu…"), &f);
    QObject::connect(exportAction, &QAction::triggered, &f, [w, s] { bQuorv::ExporterJeu(*w, s); });
    f.addMenuAction(fQUORV::Place::Games, exportAction);
    auto *importAction = new QAction(QStringLiteral("Importer un jeu…"), &f);
    QObject::connect(importAction, &QAction::triggered, &f, [w, s] { bQuorv::ImporterJeu(*w, s); });
    f.addMenuAction(fQUORV::Place::Games, importAction);

    QObject::connect(
        &f, &fQUORV::filesDropped, &f, [w, s](fQUORV::Place place, const QStringList &paths) {
            // Each dropped path is sorted by isSpellFile: spell files become spells only when
            // dropped on the game's spell list, else one warning covers them all; every other path
            // is imported as a game, one ImporterJeu after another.
            QStringList spellFiles, gameFiles;
            for (const QString &path : paths)
                (isSpellFile(path) ? spellFiles : gameFiles).append(path);
            if (!spellFiles.isEmpty()) {
                if (place == fQUORV::Place::GameSpells)
                    bQuorv::DeposerSorts(*w, s, spellFiles);
                else
                    s.dialogs.warning(QStringLiteral("Déposez les fichiers RTF et texte sur la "
                                                     "liste des sorts du jeu pour en faire des "
                                                     "sorts de ce jeu."),
                                      DropTitle);
            }
            for (const QString &path : gameFiles)
                bQuorv::ImporterJeu(*w, s, path);
        });
}

} // namespace quorv

namespace quorv::bQuorv
{

void ExporterJeu(fQUORV &f, const Services &s)
{
    const QString game = f.currentGame();
    if (game.isEmpty()) {
        s.dialogs.warning(QStringLiteral("Choisissez le jeu à exporter."), ExportTitle);
        return;
    }
    const Result<QList<CharacterRef>> characters = s.catalogue.characters();
    if (!succeeded(characters, s.dialogs, ExportTitle))
        return;
    // The question about characters is asked only when at least one character belongs to the game;
    // otherwise they are left out without asking.
    const bool hasCharacters = std::any_of(characters->begin(), characters->end(),
                                           [&](const CharacterRef &c) { return c.game == game; });
    const bool withCharacters =
        hasCharacters &&
        s.dialogs.questionDefaultYes(
            QStringLiteral("Exporter aussi les personnages du jeu %1, avec leurs sorts "
                           "connus\u00A0?")
                .arg(quoted(game)),
            ExportTitle);
    QString path = s.dialogs.saveFileName(
        ExportTitle, QDir(documentsFolder()).filePath(fileNameFor(game) + QStringLiteral(".quorv")),
        QStringLiteral("Jeux QUORV (*.quorv)"));
    if (path.isEmpty())
        return;
    // ".quorv" is added only when the name has no suffix at all, so "jeu.txt" stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".quorv");
    if (const Result<QString> report = exportGameFile(s.catalogue, game, path, withCharacters);
        succeeded(report, s.dialogs, ExportTitle))
        s.dialogs.information(*report, ExportTitle);
}

void ImporterJeu(fQUORV &f, const Services &s, const QString &path)
{
    // A given path, as from a drop, skips the file dialog.
    const QString file =
        path.isEmpty()
            ? s.dialogs.openFileName(ImportTitle, documentsFolder(),
                                     QStringLiteral("Jeux et catalogues QUORV (*.quorv *.mdb);;"
                                                    "Tous les fichiers (*)"))
            : path;
    if (file.isEmpty())
        return;
    // The source is opened here only to list its games and show errors early; ImportRun opens it
    // again on the worker's thread.
    const Result<std::unique_ptr<GameSource>> source = openGameSource(file, s.catalogue.path());
    if (!succeeded(source, s.dialogs, ImportTitle))
        return;
    const Result<QStringList> games = (*source)->games();
    if (!succeeded(games, s.dialogs, ImportTitle))
        return;
    const QString shown = quotedPath(QFileInfo(file).absoluteFilePath());
    if (games->isEmpty()) {
        s.dialogs.error(QStringLiteral("Le fichier %1 ne contient aucun jeu.").arg(shown),
                        ImportTitle);
        return;
    }
    ImportChoice choice;
    choice.game = games->front();
    // With a single game in the file, no question is asked.
    if (games->size() > 1) {
        const int chosen =
            s.dialogs.choose(QStringLiteral("Quel jeu importer du catalogue %1\u00A0?").arg(shown),
                             ImportTitle, *games);
        if (chosen < 0)
            return;
        choice.game = games->at(chosen);
    }
    // A name no game of QUORV can bear: it comes in under one the user gives.
    if (!succeeded(checkedGameName(choice.game), s.dialogs, ImportTitle)) {
        const QString answer = s.dialogs.input(
            Breaks + QStringLiteral("Entrez le nom sous lequel importer le jeu\u00A0:"),
            ImportTitle, QString());
        if (answer.isEmpty())
            return;
        const Result<QString> name = checkedGameName(answer);
        if (!succeeded(name, s.dialogs, ImportTitle))
            return;
        choice.as = *name;
    }
    if (!chooseTarget(s, choice))
        return;
    (new ImportRun(f, s))->start(file, choice);
}

void DeposerSorts(fQUORV &f, const Services &s, const QStringList &paths)
{
    const QString game = f.currentGame();
    if (game.isEmpty()) {
        s.dialogs.warning(QStringLiteral("Choisissez le jeu qui recevra les sorts."), DropTitle);
        return;
    }
    QList<SpellFile> taken;
    QStringList refused;
    for (const QString &path : paths) {
        SpellFile spell = readSpellFile(path);
        // An empty refusal means the file was read as a spell; otherwise the refusal text is kept
        // for the summary.
        if (spell.refusal.isEmpty())
            taken.append(std::move(spell));
        else
            refused.append(spell.refusal);
    }
    if (!taken.isEmpty()) {
        // The first failing addSpell ends the loop and its failure is what inTransaction returns;
        // the message then tells the user no spell was added to the game.
        const Result<void> added = s.catalogue.inTransaction([&]() -> Result<void> {
            for (const SpellFile &spell : taken)
                if (const Result<int> one = s.catalogue.addSpell(game, spell.name, spell.description);
                    !one)
                    return one.failure();
            return {};
        });
        if (!added) {
            s.dialogs.error(QStringLiteral("Aucun sort n'a été ajouté au jeu %1.\n%2")
                                .arg(quoted(game), added.message()),
                            DropTitle);
            return;
        }
    }
    // The singular form serves for 0 and 1: two refused files and none taken give "0 sort ajouté
    // au jeu …" followed by "Fichiers refusés :" and two lines, shown as a warning.
    QString summary =
        taken.size() > 1
            ? QStringLiteral("%1 sorts ajoutés au jeu %2.").arg(taken.size()).arg(quoted(game))
            : QStringLiteral("%1 sort ajouté au jeu %2.").arg(taken.size()).arg(quoted(game));
    if (!refused.isEmpty())
        summary += (refused.size() > 1 ? QStringLiteral("\nFichiers refusés :\n")
                                       : QStringLiteral("\nFichier refusé :\n")) +
                   refused.join(QLatin1Char('\n'));
    if (refused.isEmpty())
        s.dialogs.information(summary, DropTitle);
    else
        s.dialogs.warning(summary, DropTitle);
    // The game's lists are reloaded only when at least one spell was added.
    if (!taken.isEmpty())
        ChargerJeu(f, s, game);
}

} // namespace quorv::bQuorv

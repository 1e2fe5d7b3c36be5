#include "commands/spell_save.h"

#include "shell/dialogs.h"
#include "store/catalogue.h"

#include <QSet>

namespace quorv
{

namespace
{

const QString Title = QStringLiteral("Quorv");
using Outcome = SpellSaveResult::Outcome;

SpellSaveResult keepEditing(Catalogue &catalogue, Dialogs &dialogs)
{
    if (!catalogue.lastError().isEmpty())
        dialogs.error(catalogue.lastError(), Title);
    return {Outcome::KeepEditing, false};
}

QString inQuotes(const QString &name)
{
    return QStringLiteral("«\u00A0%1\u00A0»").arg(name);
}

// Adds the editor's text as a new spell of `game`, or of the main window's current
// game when `game` is gone and the user agrees.
SpellSaveResult addNew(Catalogue &catalogue, Dialogs &dialogs, const SpellSaveRequest &request,
                       QString game, const QString &currentGame)
{
    const std::optional<bool> exists = catalogue.gameExists(game);
    if (!exists)
        return keepEditing(catalogue, dialogs);
    if (!*exists) {
        const std::optional<bool> currentExists =
            currentGame.isEmpty() || currentGame == game ? std::optional<bool>(false)
                                                         : catalogue.gameExists(currentGame);
        if (!currentExists)
            return keepEditing(catalogue, dialogs);
        if (!*currentExists) {
            dialogs.error(QStringLiteral("Le jeu %1 n'est plus dans le catalogue : il a été "
                                         "renommé ou supprimé sur un autre poste.\r\n\r\nLe sort "
                                         "n'a pas été enregistré ; copiez votre texte pour le "
                                         "garder.")
                              .arg(inQuotes(game)),
                          Title);
            return {Outcome::KeepEditing, false};
        }
        if (!dialogs.questionDefaultYes(
                QStringLiteral("Le jeu %1 a été renommé ou supprimé sur un autre poste.\r\n\r\n"
                               "Enregistrer le sort dans le jeu %2\u00A0?")
                    .arg(inQuotes(game), inQuotes(currentGame)),
                Title))
            return {Outcome::KeepEditing, false};
        game = currentGame;
    }
    if (!catalogue.addSpell(game, request.name, request.description))
        return keepEditing(catalogue, dialogs);
    return {Outcome::Saved, game != request.game};
}

} // namespace

QString copyName(Catalogue &catalogue, const QString &game, const QString &name)
{
    QSet<QString> taken;
    for (const SpellRef &s : catalogue.spellsOfGame(game))
        taken.insert(s.name);
    // Bounded: a game holds at most as many spells as the catalogue.
    for (int n = 2; n < 100000; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
    return name;
}

SpellSaveResult saveSpell(Catalogue &catalogue, Dialogs &dialogs, const SpellSaveRequest &request,
                          const QString &currentGame)
{
    if (!request.opened)
        return addNew(catalogue, dialogs, request, request.game, currentGame);

    const Spell &read = *request.opened;
    const std::optional<Spell> stored = catalogue.spell(read.num);
    if (!catalogue.lastError().isEmpty())
        return keepEditing(catalogue, dialogs);
    SpellWrite written = SpellWrite::Gone;
    // The spell is filed under the game it was opened from; when that game is gone,
    // under its game as stored now: a game renamed meanwhile is followed, never
    // brought back under its old name.
    QString game = request.game;
    if (stored && stored->game != game) {
        const std::optional<bool> exists = catalogue.gameExists(game);
        if (!exists)
            return keepEditing(catalogue, dialogs);
        if (!*exists)
            game = stored->game;
    }
    if (stored)
        written = catalogue.replaceSpell(read.num, game, request.name, request.description, read);

    switch (written) {
    case SpellWrite::Written:
        return {Outcome::Saved, false};
    case SpellWrite::Failed:
        return keepEditing(catalogue, dialogs);
    case SpellWrite::Gone:
        if (!dialogs.questionDefaultYes(
                QStringLiteral("Ce sort a été supprimé sur un autre poste depuis que vous l'avez "
                               "ouvert.\r\n\r\nL'enregistrer de nouveau, comme un nouveau sort\u00A0?"),
                Title))
            return {Outcome::Dropped, true};
        {
            // Saved again under a new number: the lists show it anew.
            SpellSaveResult result = addNew(catalogue, dialogs, request, game, currentGame);
            result.listsChanged = true;
            return result;
        }
    case SpellWrite::Changed:
        break;
    }

    const int choice = dialogs.choose(
        QStringLiteral("Ce sort a été modifié sur un autre poste depuis que vous l'avez ouvert "
                       "(son nom ou sa description).\r\n\r\nQue voulez-vous faire\u00A0?"),
        Title,
        {QStringLiteral("Garder mon texte"), QStringLiteral("Prendre l'autre"),
         QStringLiteral("Enregistrer une copie")});
    switch (choice) {
    case 0:
        if (!catalogue.updateSpell(read.num, game, request.name, request.description)) {
            if (catalogue.spell(read.num) || !catalogue.lastError().isEmpty())
                return keepEditing(catalogue, dialogs);
            // Deleted between the two reads: saved again as new.
            return addNew(catalogue, dialogs, request, game, currentGame);
        }
        return {Outcome::Saved, false};
    case 1:
        return {Outcome::Dropped, true};
    case 2: {
        const QString name = copyName(catalogue, game, request.name);
        if (!catalogue.lastError().isEmpty())
            return keepEditing(catalogue, dialogs);
        SpellSaveRequest copy = request;
        copy.name = name;
        SpellSaveResult result = addNew(catalogue, dialogs, copy, game, currentGame);
        result.listsChanged = true;
        return result;
    }
    default:
        return {Outcome::KeepEditing, false};
    }
}

} // namespace quorv

#include "commands/spell_save.h"

#include "shell/dialogs.h"
#include "store/catalogue.h"
#include "store/quoting.h"

#include <QSet>

namespace quorv
{

namespace
{

// The boxes of a save say what the user was doing, unlike the editor's own
// checks, which bear the program's name.
const QString Title = QStringLiteral("Enregistrer le sort");
using Outcome = SpellSaved::Outcome;

SpellSaved keepEditing()
{
    return {Outcome::KeepEditing, -1, false};
}

// Adds the editor's text as a new spell of `game`, or of the main window's current
// game when `game` is gone and the user agrees.
Result<SpellSaved> addNew(Catalogue &catalogue, Dialogs &dialogs, const SpellDraft &draft,
                          QString game, const QString &currentGame)
{
    const Result<bool> exists = catalogue.gameExists(game);
    if (!exists)
        return exists.failure();
    if (!*exists) {
        bool currentExists = false;
        if (!currentGame.isEmpty() && currentGame != game) {
            const Result<bool> current = catalogue.gameExists(currentGame);
            if (!current)
                return current.failure();
            currentExists = *current;
        }
        if (!currentExists) {
            dialogs.error(
                QStringLiteral("Le jeu %1 n'est plus dans le catalogue : il a été "
                               "renommé ou supprimé par un autre programme.\r\n\r\nLe sort "
                               "n'a pas été enregistré ; copiez votre texte pour le "
                               "garder.")
                    .arg(quoted(game)),
                Title);
            return keepEditing();
        }
        if (!dialogs.questionDefaultYes(
                QStringLiteral("Le jeu %1 a été renommé ou supprimé par un autre programme.\r\n\r\n"
                               "Enregistrer le sort dans le jeu %2\u00A0?")
                    .arg(quoted(game), quoted(currentGame)),
                Title))
            return keepEditing();
        game = currentGame;
    }
    const Result<int> added = catalogue.addSpellToGame(game, draft.name, draft.rtf);
    if (!added && added.failure().gone) {
        // Renamed or deleted between the check above and the write.
        dialogs.error(QStringLiteral("Le jeu %1 n'est plus dans le catalogue : il a été "
                                     "renommé ou supprimé par un autre programme.\r\n\r\nLe "
                                     "sort n'a pas été enregistré ; enregistrez-le de nouveau "
                                     "pour le mettre dans le jeu que montre la fenêtre.")
                          .arg(quoted(game)),
                      Title);
        return keepEditing();
    }
    if (!added)
        return added.failure();
    return SpellSaved{Outcome::Saved, *added, game != draft.game};
}

} // namespace

Result<QString> copyName(Catalogue &catalogue, const QString &game, const QString &name)
{
    const Result<QList<SpellRef>> spells = catalogue.spellsOfGame(game);
    if (!spells)
        return spells.failure();
    QSet<QString> taken;
    for (const SpellRef &s : *spells)
        taken.insert(s.name);
    // Bounded: among n + 1 candidates, one at least is free of n spells.
    for (qsizetype n = 2; n <= spells->size() + 2; ++n) {
        // The name is pasted, never substituted into: a name may hold « %1 » itself.
        const QString candidate = name + QStringLiteral(" (%1)").arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
    return name;
}

Result<SpellSaved> saveSpell(Catalogue &catalogue, Dialogs &dialogs, const SpellDraft &draft,
                             const QString &currentGame)
{
    if (!draft.number)
        return addNew(catalogue, dialogs, draft, draft.game, currentGame);
    const int num = *draft.number;

    // The name and description the user's text replaces: the spell as opened (or as
    // stored now when the editor gave none), then the other text each question showed.
    std::optional<Spell> basis = draft.opened;
    // Each round writes only over what the user has seen; a change made elsewhere
    // while a question was open asks again. Endless contention is reported.
    for (int round = 0; round < 8; ++round) {
        const Result<std::optional<Spell>> stored = catalogue.spell(num);
        if (!stored)
            return stored.failure();
        if (!stored->has_value()) {
            if (!dialogs.questionDefaultYes(
                    QStringLiteral(
                        "Ce sort a été supprimé par un autre programme depuis que vous l'avez "
                        "ouvert.\r\n\r\nL'enregistrer de nouveau, comme un nouveau sort\u00A0?"),
                    Title))
                return SpellSaved{Outcome::Dropped, -1, true};
            // Saved again under a new number: the lists show it anew.
            Result<SpellSaved> result = addNew(catalogue, dialogs, draft, draft.game, currentGame);
            if (result)
                result->listsChanged = true;
            return result;
        }
        const Spell &now = **stored;
        // The spell is filed under the game it was opened from; when that game is
        // gone, under its game as stored now: a game renamed meanwhile is followed,
        // never brought back under its old name.
        QString game = draft.game;
        if (now.game != game) {
            const Result<bool> exists = catalogue.gameExists(game);
            if (!exists)
                return exists.failure();
            if (!*exists)
                game = now.game;
        }
        Spell read = basis.value_or(now);
        read.game = now.game; // a game renamed is no change of the spell's text
        const Result<SpellWrite> replaced =
            catalogue.replaceSpell(num, game, draft.name, draft.rtf, read);
        if (!replaced)
            return replaced.failure();
        if (*replaced == SpellWrite::Written)
            return SpellSaved{Outcome::Saved, num, round > 0 || game != draft.game};
        if (*replaced == SpellWrite::Gone || (read.name == now.name &&
                                              read.description == now.description))
            continue; // deleted, or only its game changed, since it was read: again

        const int choice = dialogs.choose(
            QStringLiteral("Ce sort a été modifié par un autre programme depuis que vous l'avez "
                           "ouvert (son nom ou sa description).\r\n\r\nQue voulez-vous "
                           "faire\u00A0?"),
            Title,
            {QStringLiteral("Garder mon texte"), QStringLiteral("Prendre l'autre"),
             QStringLiteral("Enregistrer une copie")});
        switch (choice) {
        case 0:
            // The user's text over the other one they were told of, and over nothing else.
            basis = now;
            continue;
        case 1:
            return SpellSaved{Outcome::Dropped, -1, true};
        case 2: {
            const Result<QString> name = copyName(catalogue, game, draft.name);
            if (!name)
                return name.failure();
            SpellDraft copy = draft;
            copy.name = *name;
            Result<SpellSaved> result = addNew(catalogue, dialogs, copy, game, currentGame);
            if (result)
                result->listsChanged = true;
            return result;
        }
        default:
            return keepEditing();
        }
    }
    dialogs.error(QStringLiteral("D'autres programmes modifient ce sort sans cesse ; votre texte "
                                 "n'a pas été enregistré. Réessayez dans un moment."),
                  Title);
    return keepEditing();
}

} // namespace quorv

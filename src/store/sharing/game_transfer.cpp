/*
 * Carries one game between catalogues. exportGame copies a game's spells, with their own numbers,
 * and optionally its characters into a new catalogue file written under a provisional name; that
 * file replaces the target only once the whole transaction succeeds. importGame reads a GameSource
 * inside one transaction of the receiving catalogue. It handles spells first, building a map from
 * source numbers to numbers here. It then adds characters, whose chosen lists are translated
 * through that map. Name clashes are settled by choice.onExisting and counted in an ImportReport.
 * exportGameFile and importGameFile wrap both calls for files and turn their results into French
 * sentences.
 */
#include "store/sharing/game_transfer.h"

#include "store/catalogue.h"
#include "store/chosen_list.h"
#include "store/quoting.h"
#include "store/sharing/game_source.h"
#include "store/typed_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorv
{

namespace
{

// Spells handed to addNumberedSpells in one call. A game of 2500 spells is written as 1000 and
// 1000 during reading, then 500 after it.
constexpr qsizetype kSpellBatch = 1000;

// The length of a name as typed: characters, not UTF-16 units.
qsizetype typedLength(const QString &name)
{
    // Each surrogate pair counts once. "A😀" is 3 UTF-16 units, one of them a low surrogate, so its
    // typed length is 2.
    return name.size() -
           std::count_if(name.begin(), name.end(), [](QChar c) { return c.isLowSurrogate(); });
}

// "1 sort", "3 sorts"; French counts 0 in the singular.
QString counted(int n, const char *singular, const char *plural)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n > 1 ? plural : singular));
}

// A name no record of `taken` bears: « Nom (2) », « Nom (3) »…, cut to fit `limit`.
QString freeName(const QString &name, const std::function<bool(const QString &)> &taken,
                 qsizetype limit)
{
    // The base is cut so that base plus suffix fits limit in UTF-16 units. With limit 20, a
    // 20-unit name keeps 16 units before " (2)". "FEU" gives "FEU (2)", or "FEU (3)" when that one
    // is taken too.
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        QString base = name.left(std::max<qsizetype>(0, limit - suffix.size()));
        // The cut can leave half a surrogate pair at the end. Dropping it keeps the name whole,
        // one unit under the limit.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
        const QString candidate = base + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

bool looksLikeRtf(const QString &description)
{
    // Leading whitespace is skipped, and the first other character must open "{\rtf". An empty or
    // all-blank description gives false.
    for (qsizetype i = 0; i < description.size(); ++i) {
        if (description.at(i).isSpace())
            continue;
        return QStringView(description).mid(i).startsWith(QLatin1String("{\\rtf"));
    }
    return false;
}

// A spell record no catalogue of QUORV holds: it is refused, the others go in.
bool acceptable(const SpellRecord &spell)
{
    // Lengths here are in UTF-16 units, unlike typedLength. Because the description must pass
    // looksLikeRtf, an empty description is refused.
    return spell.name.size() <= kSpellNameLimit && !hasControlCharacters(spell.name) &&
           spell.description.size() <= kDescriptionLimit && looksLikeRtf(spell.description);
}

// A chosen-spell list with each number that has a counterpart replaced by it; the
// others (spells that were not carried over, pieces that are no number) are left out.
QString translated(const QString &chosen, const QHash<int, int> &numbers)
{
    // known keeps numbers in the order they first appear, and seen drops repeats. For example,
    // "5,x,9,5" with numbers {5→12} gives [12]: x is no number, 9 has no counterpart and the
    // second 5 is already seen.
    QList<int> known;
    QSet<int> seen;
    for (const QString &piece : bQuorv::Decouper(chosen, QStringLiteral(","))) {
        bool ok = false;
        const int number = piece.toInt(&ok);
        const auto found = ok ? numbers.constFind(number) : numbers.constEnd();
        if (found != numbers.constEnd() && !seen.contains(*found)) {
            seen.insert(*found);
            known.append(*found);
        }
    }
    return buildChosenList(known);
}

} // namespace

// Checks run in this order: empty, typed length against kGameNameLimit, then control characters.
// An accepted name comes back upper-cased.
Result<QString> checkedGameName(const QString &name)
{
    if (name.isEmpty())
        return Failure{QStringLiteral("Le nom du jeu est vide."), {}};
    if (typedLength(name) > kGameNameLimit)
        return Failure{
            QStringLiteral("Le nom du jeu %1 est trop long (20 caractères max).").arg(quoted(name)),
            {}};
    if (hasControlCharacters(name))
        return Failure{QStringLiteral("Le nom du jeu contient des caractères de contrôle, qu'un "
                                      "nom ne peut pas contenir."),
                       {}};
    return name.toUpper();
}

// The game must exist in from. The target must not be the open catalogue, a folder, or inside a
// missing folder. Each Failure carries the full sentence and, in its second field, the reason
// alone.
Result<ExportCount> exportGame(Catalogue &from, const QString &game, const QString &path,
                               bool withCharacters)
{
    // The absolute path is used both in messages and in the comparison with the open catalogue.
    const QString target = QFileInfo(path).absoluteFilePath();
    auto notExported = [&](const QString &why) -> Failure {
        return {QStringLiteral("Le jeu %1 n'a pas été exporté dans %2.\n%3")
                    .arg(quoted(game), quotedPath(target), why),
                why};
    };
    const Result<bool> exists = from.gameExists(game);
    if (!exists)
        return notExported(exists.message());
    if (!*exists)
        return notExported(QStringLiteral("Ce jeu n'est pas dans le catalogue."));
    // The comparison is done only for a file catalogue and an existing target. A server location
    // has no canonical file path, and a target not yet created cannot be the open file.
    if (!Catalogue::isServerLocation(from.path()) && QFileInfo::exists(target) &&
        QFileInfo(target).canonicalFilePath() == QFileInfo(from.path()).canonicalFilePath())
        return notExported(QStringLiteral("C'est le catalogue ouvert."));
    if (QFileInfo(target).isDir())
        return notExported(QStringLiteral("C'est un dossier."));
    if (!QFileInfo(target).absoluteDir().exists())
        return notExported(QStringLiteral("Son dossier n'existe pas."));

    // Written under a provisional name: a file cut short never bears the chosen one.
    const QString partial = target + QStringLiteral(".partiel");
    // Anything left under the provisional name is removed first, so it is never opened as the
    // output.
    QFile::remove(partial);
    ExportCount count;
    QString why;
    bool written = false;
    {
        Catalogue out;
        if (const Result<void> opened = out.open(partial); !opened) {
            QFile::remove(partial);
            return notExported(opened.message());
        }
        const Result<void> done = out.inTransaction([&]() -> Result<void> {
            // The output keeps the source numbers through addNumberedSpells. translated therefore
            // keeps a character's numbers of exported spells and drops the others.
            QHash<int, int> exported; // each number to itself: the lists keep them
            // Starts from the highest number from has given, or 0 when that read fails or is
            // negative. It rises with each exported spell and is handed to numberNewSpellsAfter at
            // the end.
            int highest = std::max(0, from.highestNumberGiven().valueOr(0));
            QList<SpellRecord> batch;
            // Why a write stopped the reading, when one did.
            std::optional<Failure> writeFailed;
            // An empty batch counts as written. Otherwise the batch is cleared even when the write
            // fails; the failure is then recorded and false is returned.
            auto writeBatch = [&] {
                if (batch.isEmpty())
                    return true;
                if (Result<void> added = out.addNumberedSpells(batch); !added)
                    writeFailed = added.failure();
                batch.clear();
                return !writeFailed;
            };
            const Result<void> spellsRead = from.readSpells([&](const SpellRecord &spell) {
                if (spell.game != game)
                    return true;
                batch.append(spell);
                exported.insert(spell.num, spell.num);
                highest = std::max(highest, spell.num);
                ++count.spells;
                // The visitor returns false, which stops readSpells, only when a full batch fails
                // to write.
                return batch.size() < kSpellBatch || writeBatch();
            });
            // This is checked before spellsRead because a read stopped by the visitor is no
            // failure of the source. The write failure is then the real reason.
            if (writeFailed)
                return *writeFailed;
            if (!spellsRead)
                return spellsRead;
            // Flushes the last, partial batch. A false here always comes with writeFailed set.
            if (!writeBatch())
                return *writeFailed;
            if (withCharacters) {
                const Result<void> charactersRead =
                    from.readCharacters([&](const CharacterRecord &character) {
                        if (character.game != game)
                            return true;
                        // Only the spells that travel with the game stay known.
                        if (Result<void> added = out.addCharacterRecord(
                                {character.name, game, translated(character.chosen, exported)});
                            !added) {
                            writeFailed = added.failure();
                            return false;
                        }
                        ++count.characters;
                        return true;
                    });
                if (writeFailed)
                    return *writeFailed;
                if (!charactersRead)
                    return charactersRead;
            }
            return out.numberNewSpellsAfter(highest);
        });
        // The message is saved while done is still in scope, so it can be reported after out is
        // destroyed.
        written = done.ok();
        if (!written)
            why = done.message();
    }
    if (!written) {
        QFile::remove(partial);
        return notExported(why);
    }
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        // errno is read right after rename, before any other call can change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        return notExported(QStringLiteral("Le fichier ne peut pas être écrit (%1).").arg(reason));
    }
    return count;
}

namespace
{

// An existing character of the merged game learns the spells of its imported list
// (pieces already translated to this catalogue's numbers), keeping those it knew.
Result<void> learnImported(Catalogue &to, const QString &character, const QString &imported)
{
    // A character with no stored list starts from an empty one.
    const Result<std::optional<QString>> stored = to.chosenOf(character);
    if (!stored)
        return stored.failure();
    Result<QList<SpellRef>> learnt = to.resolve(bQuorv::Decouper(imported, QStringLiteral(",")));
    if (!learnt)
        return learnt.failure();
    // The list is edited in place. Spells already known keep their place, and each imported spell
    // not yet present is appended once. For example, known [4, 9] and imported [9, 2, 2] give [4,
    // 9, 2].
    const Result<QList<SpellRef>> known = to.changeKnown(
        character, stored->value_or(QString()), [&](QList<SpellRef> &list) {
            QSet<int> present;
            for (const SpellRef &spell : list)
                present.insert(spell.num);
            for (const SpellRef &spell : *learnt)
                if (!present.contains(spell.num)) {
                    present.insert(spell.num);
                    list.append(spell);
                }
        });
    if (!known)
        return known.failure();
    return {};
}

} // namespace

// Every write runs inside one transaction of to. A write failure or a stop ends both reads and is
// returned from the transaction. The report counts each record as added, renamed, replaced,
// skipped, merged or refused.
Result<ImportReport> importGame(GameSource &from, Catalogue &to, const ImportChoice &choice,
                                const std::function<void(int done, int total)> &progress)
{
    // Spells read between two calls of progress.
    constexpr int kProgressEvery = 100;
    // The game is stored under choice.as when given, otherwise under its source name. In both
    // cases the name is checked and upper-cased.
    const Result<QString> target = checkedGameName(choice.as.isEmpty() ? choice.game : choice.as);
    auto notImported = [&](const QString &reason) -> Failure {
        return {QStringLiteral("Le jeu %1 n'a pas été importé ; le catalogue n'a pas changé.\n%2")
                    .arg(quoted(choice.game), reason),
                reason};
    };
    if (!target)
        return notImported(target.message());
    const Result<bool> exists = to.gameExists(*target);
    if (!exists)
        return notImported(exists.message());
    // A game that already exists is merged into only when choice.merge is set; otherwise nothing
    // is written.
    if (*exists && !choice.merge)
        return notImported(
            QStringLiteral("Le jeu %1 existe déjà dans le catalogue.").arg(quoted(*target)));

    ImportReport report;
    report.game = *target;
    const Result<void> imported = to.inTransaction([&]() -> Result<void> {
        // The receiving game's spells before the import, by name: the ones that
        // conflict. Two spells may share a name: the imported spells of a name meet
        // the existing ones of that name one to one, in the order of their numbers,
        // so that no existing spell stands for two imported ones.
        QHash<QString, QList<int>> existing;
        QSet<QString> taken;
        // For a new game both tables stay empty, so every accepted spell is added under its own
        // name.
        if (*exists) {
            const Result<QList<SpellRef>> spells = to.spellsOfGame(*target);
            if (!spells)
                return spells.failure();
            for (const SpellRef &spell : *spells) {
                existing[spell.name].append(spell.num);
                taken.insert(spell.name);
            }
            // The numbers are sorted so that counterparts are taken lowest first. Existing FEU 8
            // and FEU 3 give [3, 8]: the first imported FEU meets 3, the second meets 8, and a
            // third meets none.
            for (QList<int> &numbers : existing)
                std::sort(numbers.begin(), numbers.end());
        }

        // Added, replaced and skipped spells all get an entry. Refused spells get none, so
        // translated drops them from character lists.
        QHash<int, int> numbers; // the source's number of each spell → its number here
        // Why a write stopped the reading, when one did.
        std::optional<Failure> writeFailed;
        int spellsRead = 0;
        Result<void> read = from.readSpells(choice.game, [&](const SpellRecord &spell) {
            // The stop is checked before each record and becomes the failure returned from the
            // transaction, with its stopped mark.
            if (to.stopAsked()) {
                writeFailed = to.stoppedFailure();
                return false;
            }
            // total is 0 because the spell count is not known beforehand. The call comes after
            // 100, 200 and so on spells read, refused ones included.
            if (progress && ++spellsRead % kProgressEvery == 0)
                progress(spellsRead, 0);
            // A refused spell takes no counterpart, so an existing spell of its name stays free
            // for the next imported one.
            if (!acceptable(spell)) {
                ++report.spellsRefused;
                return true;
            }
            QString name = spell.name;
            const auto found = existing.find(name);
            // The existing spell this one meets: the first of its name not met yet.
            // An imported spell with none left is added under its own name (by
            // Replace and Skip) and never written over another.
            std::optional<int> counterpart;
            // KeepBoth never takes a counterpart, so it renames every spell whose name is among
            // the existing ones.
            if (found != existing.end() && !found->isEmpty() &&
                choice.onExisting != OnExistingSpell::KeepBoth)
                counterpart = found->takeFirst();
            if (found != existing.end()) {
                switch (choice.onExisting) {
                case OnExistingSpell::Replace:
                    // With no counterpart left, the switch breaks and the spell is added below
                    // under its own name.
                    if (!counterpart)
                        break;
                    if (Result<void> updated =
                            to.updateSpell(*counterpart, *target, name, spell.description);
                        !updated) {
                        writeFailed = updated.failure();
                        return false;
                    }
                    // The existing spell keeps its number, and the source number points to it.
                    numbers.insert(spell.num, *counterpart);
                    ++report.spellsReplaced;
                    return true;
                case OnExistingSpell::Skip:
                    if (!counterpart)
                        break;
                    // A character that knew it knows the spell of that name here.
                    numbers.insert(spell.num, *counterpart);
                    ++report.spellsSkipped;
                    return true;
                case OnExistingSpell::KeepBoth:
                    // taken holds the existing names and the names added during this import. With
                    // "FEU" taken, the spell becomes "FEU (2)", or "FEU (3)" if that is taken too.
                    name = freeName(
                        name, [&](const QString &n) { return taken.contains(n); }, kSpellNameLimit);
                    ++report.spellsRenamed;
                    break;
                }
            }
            const Result<int> number = to.addSpell(*target, name, spell.description);
            if (!number) {
                writeFailed = number.failure();
                return false;
            }
            // Recording the name here lets later KeepBoth renames avoid it.
            taken.insert(name);
            numbers.insert(spell.num, *number);
            ++report.spellsAdded;
            return true;
        });
        // This is checked before read for the same reason as in exportGame: a read stopped by the
        // visitor is no failure of the source.
        if (writeFailed)
            return *writeFailed;
        if (!read)
            return read;

        // Character names are unique over the whole catalogue.
        QHash<QString, QString> gameOf;
        // gameOf maps every character name in the catalogue to its game, and names added during
        // this import are included.
        const Result<QList<CharacterRef>> characters = to.characters();
        if (!characters)
            return characters.failure();
        for (const CharacterRef &c : *characters)
            gameOf.insert(c.name, c.game);
        read = from.readCharacters(choice.game, [&](const CharacterRecord &character) {
            if (to.stopAsked()) {
                writeFailed = to.stoppedFailure();
                return false;
            }
            // Character names are upper-cased and held to the game-name limit, kGameNameLimit,
            // counted in typed characters.
            QString name = character.name.toUpper();
            if (name.isEmpty() || typedLength(name) > kGameNameLimit ||
                hasControlCharacters(name)) {
                ++report.charactersRefused;
                return true;
            }
            // Source numbers become this catalogue's numbers. Spells that were refused are left
            // out.
            const QString chosen = translated(character.chosen, numbers);
            const auto found = gameOf.constFind(name);
            if (found != gameOf.constEnd()) {
                // A clash within this game is skipped under Skip and merged under Replace. A clash
                // with another game, or any clash under KeepBoth, gets a free name.
                const bool ofThisGame = *found == *target;
                if (ofThisGame && choice.onExisting == OnExistingSpell::Skip) {
                    ++report.charactersSkipped;
                    return true;
                }
                if (ofThisGame && choice.onExisting == OnExistingSpell::Replace) {
                    // The character keeps every spell it knew, and learns the ones it
                    // knows in the imported game.
                    if (Result<void> merged = learnImported(to, name, chosen); !merged) {
                        writeFailed = merged.failure();
                        return false;
                    }
                    ++report.charactersMerged;
                    return true;
                }
                // The free name is checked against every character name in the catalogue, not just
                // this game's.
                name = freeName(
                    name, [&](const QString &n) { return gameOf.contains(n); }, kGameNameLimit);
                ++report.charactersRenamed;
            }
            if (Result<void> added = to.addCharacterRecord({name, *target, chosen}); !added) {
                writeFailed = added.failure();
                return false;
            }
            // Registering the name makes a later record of the same name in the source get renamed
            // too.
            gameOf.insert(name, *target);
            ++report.charactersAdded;
            return true;
        });
        if (writeFailed)
            return *writeFailed;
        if (!read)
            return read;
        return {};
    });
    if (!imported) {
        Failure failure = notImported(imported.message());
        // notImported builds a new Failure, so the stopped mark is copied over to let the caller
        // tell a stop from an error.
        failure.stopped = imported.failure().stopped;
        return failure;
    }
    return report;
}

QString ImportReport::summary() const
{
    // The added count always opens the line, even at 0. The other parts appear only when nonzero.
    // For example, 3 added, 1 renamed and 2 skipped give "3 sorts ajoutés (dont 1 sous un nom
    // suivi d'un numéro, « Nom (2) »), 2 laissés de côté".
    QStringList spells{counted(spellsAdded, "sort ajouté", "sorts ajoutés")};
    if (spellsRenamed > 0)
        spells.last() += QStringLiteral(" (dont %1 sous un nom suivi d'un numéro, «\u00A0Nom "
                                        "(2)\u00A0»)")
                             .arg(spellsRenamed);
    if (spellsReplaced > 0)
        spells.append(counted(spellsReplaced, "remplacé", "remplacés"));
    if (spellsSkipped > 0)
        spells.append(counted(spellsSkipped, "laissé de côté", "laissés de côté"));
    if (spellsRefused > 0)
        spells.append(counted(spellsRefused, "refusé car endommagé", "refusés car endommagés"));

    QStringList characters{counted(charactersAdded, "personnage ajouté", "personnages ajoutés")};
    if (charactersRenamed > 0)
        characters.last() += QStringLiteral(" (dont %1 renommé%2, un autre portant déjà son nom)")
                                 .arg(charactersRenamed)
                                 .arg(charactersRenamed > 1 ? QStringLiteral("s") : QString());
    if (charactersMerged > 0)
        characters.append(counted(charactersMerged, "fusionné (ses sorts importés ajoutés)",
                                  "fusionnés (leurs sorts importés ajoutés)"));
    if (charactersSkipped > 0)
        characters.append(counted(charactersSkipped, "laissé de côté", "laissés de côté"));
    if (charactersRefused > 0)
        characters.append(
            counted(charactersRefused, "refusé car endommagé", "refusés car endommagés"));

    return QStringLiteral("Jeu %1 importé.\nSorts : %2.\nPersonnages : %3.")
        .arg(quoted(game), spells.join(QStringLiteral(", ")),
             characters.join(QStringLiteral(", ")));
}

} // namespace quorv

namespace quorv
{

Result<QString> exportGameFile(Catalogue &from, const QString &game, const QString &file,
                               bool withCharacters)
{
    // The failure from exportGame already holds the full French sentence, so it is passed on
    // unchanged.
    const Result<ExportCount> count = exportGame(from, game, file, withCharacters);
    if (!count)
        return count.failure();
    QString message = QStringLiteral("Jeu %1 exporté dans %2 : %3")
                          .arg(quoted(game), quotedPath(QFileInfo(file).absoluteFilePath()),
                               counted(count->spells, "sort", "sorts"));
    // The character count is named only when characters were asked for, even if it is 0.
    if (withCharacters)
        message += QStringLiteral(", ") + counted(count->characters, "personnage", "personnages");
    return message + QLatin1Char('.');
}

Result<QString> importGameFile(Catalogue &to, const ImportFileRequest &request)
{
    // Passing the open catalogue's path makes openGameSource refuse importing a file into itself.
    const Result<std::unique_ptr<GameSource>> source = openGameSource(request.file, to.path());
    if (!source)
        return source.failure();
    const Result<QStringList> games = (*source)->games();
    if (!games)
        return games.failure();
    const QString shown = quotedPath(QFileInfo(request.file).absoluteFilePath());
    QString game = request.game;
    // When no game is named, the file must hold exactly one.
    if (game.isEmpty()) {
        if (games->isEmpty())
            return Failure{QStringLiteral("Le fichier %1 ne contient aucun jeu.").arg(shown), {}};
        if (games->size() > 1) {
            // A file may hold thousands of games: the sentence names the first few.
            constexpr qsizetype kNamed = 10;
            QStringList named;
            for (qsizetype g = 0; g < games->size() && g < kNamed; ++g)
                named.append(quoted(games->at(g)));
            QString list = named.join(QStringLiteral(", "));
            // For example, 13 games give 10 quoted names followed by " et 3 autres"; 11 games give
            // " et 1 autre".
            if (games->size() > kNamed)
                list += QStringLiteral(" et %1 autre%2")
                            .arg(games->size() - kNamed)
                            .arg(games->size() - kNamed > 1 ? QStringLiteral("s") : QString());
            return Failure{QStringLiteral("Le fichier %1 contient plusieurs jeux ; nommez celui "
                                          "à importer avec --game : %2.")
                               .arg(shown, list),
                           {}};
        }
        game = games->front();
    } else if (const std::optional<QString> named = typedName(*games, game)) {
        game = *named;
    } else {
        return Failure{
            QStringLiteral("Le fichier %1 ne contient pas le jeu %2.").arg(shown, quoted(game)),
            {}};
    }
    // The fields are filled in declaration order: game, as, merge, onExisting.
    const Result<ImportReport> report =
        importGame(**source, to, {game, request.as, request.merge, request.onExisting});
    if (!report)
        return report.failure();
    return report->summary();
}

} // namespace quorv

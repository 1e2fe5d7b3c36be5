/*
 * Carries one game out of a catalogue into a new catalogue file, or brings a game in from a
 * GameSource, and reports the outcome in French. exportGame writes the game's spells in batches,
 * and its characters when asked, into a provisional file inside one transaction, then renames that
 * file over the target. importGame merges into the open catalogue in one transaction. It maps each
 * source spell number to its number here, so that characters' chosen lists can be rewritten.
 * Clashing names are settled by OnExistingSpell, and ImportReport counts each outcome for
 * summary().
 */
#include "store/game_transfer.h"

#include "store/catalogue.h"
#include "store/chosen_list.h"
#include "store/game_source.h"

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

// How many spell records exportGame gathers before one addNumberedSpells call: 2500 spells are
// written as 1000, 1000, then 500 by the final writeBatch.
constexpr qsizetype kSpellBatch = 1000;

QString quotedName(const QString &name)
{
    return QStringLiteral("«\u00A0%1\u00A0»").arg(name);
}

QString quotedPath(const QString &path)
{
    return quotedName(QDir::toNativeSeparators(path));
}

// The length of a name as typed: characters, not UTF-16 units.
qsizetype typedLength(const QString &name)
{
    // Each surrogate pair holds exactly one low surrogate, so subtracting them counts the pair
    // once: "é" plus one emoji is 3 UTF-16 units but 2 typed characters.
    return name.size() -
           std::count_if(name.begin(), name.end(), [](QChar c) { return c.isLowSurrogate(); });
}

// "1 sort", "3 sorts"; French counts 0 in the singular.
QString counted(int n, const char *singular, const char *plural)
{
    // Only n greater than 1 takes the plural: counted(0, "sort", "sorts") gives "0 sort".
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n > 1 ? plural : singular));
}

// A name no record of `taken` bears: « Nom (2) », « Nom (3) »…, cut to fit `limit`.
QString freeName(const QString &name, const std::function<bool(const QString &)> &taken,
                 qsizetype limit)
{
    // Tries (2), (3)… until taken refuses a candidate; there is no upper bound, so the loop ends
    // only when a free name turns up. With limit 20, " (2)" takes 4 units and the name is cut to
    // its first 16.
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        QString base = name.left(std::max<qsizetype>(0, limit - suffix.size()));
        // A cut between the two halves of a surrogate pair would leave half a character, so the
        // lone high surrogate is dropped as well.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
        const QString candidate = base + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

bool looksLikeRtf(const QString &description)
{
    // Leading whitespace is skipped and the first other character decides; an empty or all-blank
    // description is not RTF.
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
    // The name is measured in UTF-16 units here, not with typedLength, and the description must
    // both fit kDescriptionLimit and start as RTF.
    return spell.name.size() <= kSpellNameLimit && !hasControlCharacters(spell.name) &&
           spell.description.size() <= kDescriptionLimit && looksLikeRtf(spell.description);
}

// A chosen-spell list with each number that has a counterpart replaced by it; the
// others (spells that were not carried over, pieces that are no number) are left out.
QString translated(const QString &chosen, const QHash<int, int> &numbers)
{
    QList<int> known;
    QSet<int> seen;
    // Pieces that are not numbers, numbers with no entry in numbers, and repeats of a counterpart
    // already kept are dropped, and first-seen order is kept: "7,x,9,7" with 7→3 and no entry for
    // 9 yields a list holding only 3.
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

// The error text goes through *error, so error must not be null whenever the name can fail.
std::optional<QString> checkedGameName(const QString &name, QString *error)
{
    if (name.isEmpty()) {
        *error = QStringLiteral("Le nom du jeu est vide.");
        return std::nullopt;
    }
    // Counts typed characters, so a 20-character name with emoji passes even though its UTF-16
    // size is larger.
    if (typedLength(name) > kGameNameLimit) {
        *error = QStringLiteral("Le nom du jeu %1 est trop long (20 caractères max).")
                     .arg(quotedName(name));
        return std::nullopt;
    }
    if (hasControlCharacters(name)) {
        *error = QStringLiteral("Le nom du jeu contient des caractères de contrôle, qu'un nom ne "
                                "peut pas contenir.");
        return std::nullopt;
    }
    // Stored names are upper case: "Dragons" comes back as "DRAGONS".
    return name.toUpper();
}

std::optional<ExportCount> exportGame(Catalogue &from, const QString &game, const QString &path,
                                      bool withCharacters, QString *error)
{
    // An absolute path makes the messages and the identity check below agree whatever the working
    // directory.
    const QString target = QFileInfo(path).absoluteFilePath();
    auto notExported = [&](const QString &why) -> std::optional<ExportCount> {
        *error = QStringLiteral("Le jeu %1 n'a pas été exporté dans %2.\n%3")
                     .arg(quotedName(game), quotedPath(target), why);
        return std::nullopt;
    };
    // Three outcomes: nullopt when the lookup itself failed (the catalogue's lastError says why),
    // false when the game is absent, true when present.
    const std::optional<bool> exists = from.gameExists(game);
    if (!exists)
        return notExported(from.lastError());
    if (!*exists)
        return notExported(QStringLiteral("Ce jeu n'est pas dans le catalogue."));
    // A server catalogue has no file to compare with. Otherwise canonical paths catch the open
    // catalogue reached through another spelling or a link, which only an existing target can be.
    if (!Catalogue::isServerLocation(from.path()) && QFileInfo::exists(target) &&
        QFileInfo(target).canonicalFilePath() == QFileInfo(from.path()).canonicalFilePath())
        return notExported(QStringLiteral("C'est le catalogue ouvert."));
    if (QFileInfo(target).isDir())
        return notExported(QStringLiteral("C'est un dossier."));
    if (!QFileInfo(target).absoluteDir().exists())
        return notExported(QStringLiteral("Son dossier n'existe pas."));

    // Written under a provisional name: a file cut short never bears the chosen one.
    const QString partial = target + QStringLiteral(".partiel");
    // A leftover from an earlier cut-short export would otherwise be opened as if it were the new
    // catalogue.
    QFile::remove(partial);
    ExportCount count;
    QString why;
    bool written = false;
    {
        // This block ends out's lifetime before the provisional file is removed or renamed below.
        Catalogue out;
        if (!out.open(partial)) {
            QFile::remove(partial);
            return notExported(out.lastError());
        }
        written = out.inTransaction([&] {
            // An identity map: export keeps spell numbers, and translated uses it only to drop the
            // numbers of other games' spells from chosen lists.
            QHash<int, int> exported; // each number to itself: the lists keep them
            // Starts at the source's highest number given, never below 0, and rises with any
            // exported number above it before it is passed to numberNewSpellsAfter.
            int highest = std::max(0, from.highestNumberGiven());
            QList<SpellRecord> batch;
            bool writeFailed = false;
            // Writes and empties the batch; an empty batch succeeds with nothing written.
            // writeFailed separates a failure of out from a read failure of from.
            auto writeBatch = [&] {
                writeFailed = !batch.isEmpty() && !out.addNumberedSpells(batch);
                batch.clear();
                return !writeFailed;
            };
            bool read = from.readSpells([&](const SpellRecord &spell) {
                if (spell.game != game)
                    return true;
                batch.append(spell);
                exported.insert(spell.num, spell.num);
                highest = std::max(highest, spell.num);
                ++count.spells;
                // Returning false stops readSpells; a full batch is written at once, so no more
                // than kSpellBatch records are held.
                return batch.size() < kSpellBatch || writeBatch();
            });
            // Flushes the last, partial batch only when the read itself went through.
            read = read && writeBatch();
            if (!read) {
                // writeFailed picks whose lastError explains the stop: out's for a write, from's
                // for the read.
                why = writeFailed ? out.lastError() : from.lastError();
                return false;
            }
            if (withCharacters) {
                read = from.readCharacters([&](const CharacterRecord &character) {
                    if (character.game != game)
                        return true;
                    // Only the spells that travel with the game stay known.
                    if (!out.addCharacterRecord(
                            {character.name, game, translated(character.chosen, exported)})) {
                        writeFailed = true;
                        return false;
                    }
                    ++count.characters;
                    return true;
                });
                if (!read) {
                    why = writeFailed ? out.lastError() : from.lastError();
                    return false;
                }
            }
            if (!out.numberNewSpellsAfter(highest)) {
                why = out.lastError();
                return false;
            }
            return true;
        });
        // The lambda returned true yet the transaction failed, so only out's own error can say
        // why.
        if (!written && why.isEmpty())
            why = out.lastError();
    }
    // On failure no provisional file is left behind and the target is not touched.
    if (!written) {
        QFile::remove(partial);
        return notExported(why);
    }
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        // errno is read at once, before QFile::remove can change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        return notExported(QStringLiteral("Le fichier ne peut pas être écrit (%1).").arg(reason));
    }
    return count;
}

std::optional<ImportReport> importGame(GameSource &from, Catalogue &to, const ImportChoice &choice,
                                       QString *error)
{
    QString why;
    // choice.as, when given, names the game here; otherwise the source's name is kept. Either one
    // goes through the same checks and is upper-cased.
    const std::optional<QString> target =
        checkedGameName(choice.as.isEmpty() ? choice.game : choice.as, &why);
    auto notImported = [&](const QString &reason) -> std::optional<ImportReport> {
        *error = QStringLiteral("Le jeu %1 n'a pas été importé ; le catalogue n'a pas changé.\n%2")
                     .arg(quotedName(choice.game), reason);
        return std::nullopt;
    };
    if (!target)
        return notImported(why);
    const std::optional<bool> exists = to.gameExists(*target);
    if (!exists)
        return notImported(to.lastError());
    // An existing game is added to only when choice.merge is set.
    if (*exists && !choice.merge)
        return notImported(
            QStringLiteral("Le jeu %1 existe déjà dans le catalogue.").arg(quotedName(*target)));

    ImportReport report;
    report.game = *target;
    const bool imported = to.inTransaction([&] {
        // Names of the receiving game before the import: the ones that conflict.
        QHash<QString, int> existing;
        QSet<QString> taken;
        if (*exists) {
            const QList<SpellRef> spells = to.spellsOfGame(*target);
            // spellsOfGame reports failure only through lastError; why stays empty, so notImported
            // falls back to to.lastError.
            if (!to.lastError().isEmpty())
                return false;
            for (const SpellRef &spell : spells) {
                if (!existing.contains(spell.name))
                    existing.insert(spell.name, spell.num);
                taken.insert(spell.name);
            }
        }

        QHash<int, int> numbers; // the source's number of each spell → its number here
        bool writeFailed = false;
        bool read = from.readSpells(choice.game, [&](const SpellRecord &spell) {
            // A refused record gets no entry in numbers, so characters that chose it lose it
            // through translated.
            if (!acceptable(spell)) {
                ++report.spellsRefused;
                return true;
            }
            QString name = spell.name;
            const auto found = existing.constFind(name);
            if (found != existing.constEnd()) {
                switch (choice.onExisting) {
                case OnExistingSpell::Replace:
                    // The existing number is kept, so characters here that chose this spell keep
                    // it, and the source number maps onto it.
                    if (!to.updateSpell(*found, *target, name, spell.description)) {
                        writeFailed = true;
                        return false;
                    }
                    numbers.insert(spell.num, *found);
                    ++report.spellsReplaced;
                    return true;
                case OnExistingSpell::Skip:
                    // A character that knew it knows the spell of that name here.
                    numbers.insert(spell.num, *found);
                    ++report.spellsSkipped;
                    return true;
                case OnExistingSpell::KeepBoth:
                    // KeepBoth falls through to addSpell under a free name: "FEU", with "FEU" and
                    // "FEU (2)" taken, becomes "FEU (3)".
                    name = freeName(
                        name, [&](const QString &n) { return taken.contains(n); }, kSpellNameLimit);
                    ++report.spellsRenamed;
                    break;
                }
            }
            // Reached for new and renamed spells alike; numbers records the number given here, not
            // the source's.
            const std::optional<int> number = to.addSpell(*target, name, spell.description);
            if (!number) {
                writeFailed = true;
                return false;
            }
            taken.insert(name);
            numbers.insert(spell.num, *number);
            ++report.spellsAdded;
            return true;
        });
        if (!read) {
            why = writeFailed ? to.lastError() : from.lastError();
            return false;
        }

        // Character names are unique over the whole catalogue.
        QHash<QString, QString> gameOf;
        // Loaded once; after that, gameOf is kept up to date by hand as characters are added.
        const QList<CharacterRef> characters = to.characters();
        if (!to.lastError().isEmpty()) {
            why = to.lastError();
            return false;
        }
        for (const CharacterRef &c : characters)
            gameOf.insert(c.name, c.game);
        read = from.readCharacters(choice.game, [&](const CharacterRecord &character) {
            // Character names are held to the game-name rules after upper-casing, and
            // kGameNameLimit also bounds their renames.
            QString name = character.name.toUpper();
            if (name.isEmpty() || typedLength(name) > kGameNameLimit ||
                hasControlCharacters(name)) {
                ++report.charactersRefused;
                return true;
            }
            // Translated against the numbers built by the spell pass, which must therefore run
            // first; skipped spells map to their namesakes here, refused ones to nothing.
            const QString chosen = translated(character.chosen, numbers);
            const auto found = gameOf.constFind(name);
            if (found != gameOf.constEnd()) {
                // A name held by a character of another game is never merged or skipped; it always
                // falls through to a rename.
                const bool ofThisGame = *found == *target;
                if (ofThisGame && choice.onExisting == OnExistingSpell::Skip) {
                    ++report.charactersSkipped;
                    return true;
                }
                // Replace on a character of this game overwrites its chosen list with the
                // translated one.
                if (ofThisGame && choice.onExisting == OnExistingSpell::Replace) {
                    if (!to.setChosen(name, chosen)) {
                        writeFailed = true;
                        return false;
                    }
                    ++report.charactersMerged;
                    return true;
                }
                // Reached under KeepBoth, or on a clash with another game; free names are checked
                // against the whole catalogue.
                name = freeName(
                    name, [&](const QString &n) { return gameOf.contains(n); }, kGameNameLimit);
                ++report.charactersRenamed;
            }
            if (!to.addCharacterRecord({name, *target, chosen})) {
                writeFailed = true;
                return false;
            }
            // Recorded so that a later source character with the same name counts as a clash.
            gameOf.insert(name, *target);
            ++report.charactersAdded;
            return true;
        });
        if (!read) {
            why = writeFailed ? to.lastError() : from.lastError();
            return false;
        }
        return true;
    });
    // why is empty when the transaction failed outside a reported step, so the catalogue's last
    // error is used.
    if (!imported)
        return notImported(why.isEmpty() ? to.lastError() : why);
    return report;
}

QString ImportReport::summary() const
{
    // The first part is always shown, even at zero; every other part appears only when its count
    // is above 0.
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
        characters.append(counted(charactersMerged, "fusionné (ses sorts connus remplacés)",
                                  "fusionnés (leurs sorts connus remplacés)"));
    if (charactersSkipped > 0)
        characters.append(counted(charactersSkipped, "laissé de côté", "laissés de côté"));
    if (charactersRefused > 0)
        characters.append(
            counted(charactersRefused, "refusé car endommagé", "refusés car endommagés"));

    return QStringLiteral("Jeu %1 importé.\nSorts : %2.\nPersonnages : %3.")
        .arg(quotedName(game), spells.join(QStringLiteral(", ")),
             characters.join(QStringLiteral(", ")));
}

} // namespace quorv

namespace quorv
{

TransferResult exportGameFile(Catalogue &from, const QString &game, const QString &file,
                              bool withCharacters)
{
    QString error;
    // The message counts spells always, and characters only when they were exported, so an export
    // without characters never reports "0 personnage".
    const std::optional<ExportCount> count = exportGame(from, game, file, withCharacters, &error);
    if (!count)
        return {false, error};
    QString message = QStringLiteral("Jeu %1 exporté dans %2 : %3")
                          .arg(quotedName(game), quotedPath(QFileInfo(file).absoluteFilePath()),
                               counted(count->spells, "sort", "sorts"));
    if (withCharacters)
        message += QStringLiteral(", ") + counted(count->characters, "personnage", "personnages");
    return {true, message + QLatin1Char('.')};
}

TransferResult importGameFile(Catalogue &to, const ImportFileRequest &request)
{
    QString error;
    // The catalogue's path is passed along with the file to open.
    const std::unique_ptr<GameSource> source = openGameSource(request.file, &error, to.path());
    if (!source)
        return {false, error};
    const std::optional<QStringList> games = source->games();
    if (!games)
        return {false, source->lastError()};
    QString game = request.game;
    // With no game named, the file must hold exactly one game, and that one is taken.
    if (game.isEmpty()) {
        if (games->isEmpty())
            return {false, QStringLiteral("Le fichier %1 ne contient aucun jeu.")
                               .arg(quotedPath(QFileInfo(request.file).absoluteFilePath()))};
        if (games->size() > 1)
            return {false, QStringLiteral("Le fichier %1 contient plusieurs jeux ; nommez celui "
                                          "à importer avec --game : %2.")
                               .arg(quotedPath(QFileInfo(request.file).absoluteFilePath()),
                                    games->join(QStringLiteral(", ")))};
        game = games->front();
    } else if (!games->contains(game)) {
        return {false,
                QStringLiteral("Le fichier %1 ne contient pas le jeu %2.")
                    .arg(quotedPath(QFileInfo(request.file).absoluteFilePath()), quotedName(game))};
    }
    const std::optional<ImportReport> report =
        importGame(*source, to, {game, request.as, request.merge, request.onExisting}, &error);
    if (!report)
        return {false, error};
    return {true, report->summary()};
}

} // namespace quorv

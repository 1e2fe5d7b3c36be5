#include "store/catalogue_copy.h"

#include "store/access_catalogue.h"
#include "store/catalogue.h"
#include "store/chosen_list.h"
#include "store/file_safety.h"
#include "store/quoting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>
#include <memory>

namespace quorv
{

namespace
{

constexpr qsizetype kSpellBatch = 1000;

// The highest spell number a chosen-spell list names; 0 when it names none.
int highestNumberNamed(const QString &chosen)
{
    int highest = 0;
    for (const QString &piece : bQuorv::Decouper(chosen, QStringLiteral(","))) {
        bool ok = false;
        const qlonglong value = piece.toLongLong(&ok);
        if (ok && value > highest)
            highest = int(std::min<qlonglong>(value, INT_MAX));
    }
    return highest;
}

} // namespace

std::optional<CopyCount> copyCatalogue(CatalogueSource &from, Catalogue &to, QString *error)
{
    const std::optional<bool> empty = to.isEmpty();
    if (!empty) {
        *error = to.lastError();
        return std::nullopt;
    }
    if (!*empty) {
        *error = QStringLiteral("Le catalogue %1 n'est pas vide : un catalogue n'est copié que "
                                "dans un catalogue vide, pour que rien n'y soit mêlé ni écrasé.")
                     .arg(quotedPath(to.path()));
        return std::nullopt;
    }

    CopyCount count;
    QString why;
    // A number a character still knows after its spell was deleted must not come
    // to name a new spell: new numbers start after every number in use anywhere.
    int highest = std::max(0, from.highestNumberGiven());
    const bool copied = to.inTransaction([&] {
        bool writeFailed = false;
        // Spells go in batches: one statement each on a server, where every
        // statement is a round trip.
        QList<SpellRecord> batch;
        auto writeBatch = [&] {
            const bool written = batch.isEmpty() || to.addNumberedSpells(batch);
            batch.clear();
            writeFailed = !written;
            return written;
        };
        // A spell's number names it for good, in every character's list: two spells
        // under one number cannot both keep it, so the source is refused, naming it.
        QSet<int> numbers;
        bool duplicate = false;
        bool spellsRead = from.readSpells([&](const SpellRecord &spell) {
            if (numbers.contains(spell.num)) {
                why = QStringLiteral("Le sort numéro %1 y figure deux fois ; un catalogue QUORV "
                                     "ne donne chaque numéro qu'à un sort.")
                          .arg(spell.num);
                duplicate = true;
                return false;
            }
            numbers.insert(spell.num);
            batch.append(spell);
            if (batch.size() >= kSpellBatch && !writeBatch())
                return false;
            highest = std::max(highest, spell.num);
            ++count.spells;
            return true;
        });
        if (duplicate)
            return false;
        spellsRead = spellsRead && writeBatch();
        if (!spellsRead) {
            why = writeFailed ? to.lastError() : from.lastError();
            return false;
        }

        // Character names are unique in a catalogue; say which one is not, rather
        // than let the engine refuse it in its own words.
        QSet<QString> names;
        const bool charactersRead = from.readCharacters([&](const CharacterRecord &character) {
            if (names.contains(character.name)) {
                why = QStringLiteral(
                          "Le personnage %1 y figure deux fois ; un catalogue "
                          "QUORV ne connaît chaque personnage qu'une fois.")
                          .arg(quoted(character.name));
                writeFailed = true;
                return false;
            }
            names.insert(character.name);
            if (!to.addCharacterRecord(character)) {
                why = to.lastError();
                writeFailed = true;
                return false;
            }
            highest = std::max(highest, highestNumberNamed(character.chosen));
            ++count.characters;
            return true;
        });
        if (!charactersRead) {
            if (!writeFailed)
                why = from.lastError();
            return false;
        }
        if (!to.numberNewSpellsAfter(highest)) {
            why = to.lastError();
            return false;
        }
        return true;
    });
    if (!copied) {
        *error = why.isEmpty() ? to.lastError() : why;
        return std::nullopt;
    }
    return count;
}

namespace
{

QString copiedReport(const CopyCount &count, const QString &from, const QString &to)
{
    const QString spells =
        count.spells == 1 ? QStringLiteral("1 sort") : QStringLiteral("%1 sorts").arg(count.spells);
    const QString characters = count.characters == 1
                                   ? QStringLiteral("1 personnage")
                                   : QStringLiteral("%1 personnages").arg(count.characters);
    return QStringLiteral("Catalogue %1 copié dans %2 : %3, %4.")
        .arg(quotedPath(from), quotedPath(to), spells, characters);
}

} // namespace

CopyFileResult copyCatalogueFile(const QString &fromPath, const QString &toPath)
{
    // Either side may be a file or a catalogue on a server.
    const bool fromServer = Catalogue::isServerLocation(fromPath);
    const bool toServer = Catalogue::isServerLocation(toPath);
    const QString from = fromServer ? fromPath : QFileInfo(fromPath).absoluteFilePath();
    const QString to = toServer ? toPath : QFileInfo(toPath).absoluteFilePath();
    auto notCopied = [&](const QString &why) {
        return QStringLiteral("Le catalogue %1 n'a pas été copié dans %2.\n%3")
            .arg(quotedPath(Catalogue::shownLocation(from)), quotedPath(Catalogue::shownLocation(to)), why);
    };

    if (!fromServer && !QFileInfo(from).isFile())
        return {false, notCopied(QStringLiteral("Ce fichier n'existe pas."))};
    if (!fromServer && !toServer && QFileInfo(to).exists() &&
        QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return {false, notCopied(QStringLiteral("C'est le même fichier."))};

    // The catalogue of the Windows program is read as it is, never written.
    std::unique_ptr<CatalogueSource> source;
    if (AccessCatalogue::isAccessFile(from)) {
        auto access = std::make_unique<AccessCatalogue>();
        if (!access->open(from))
            return {false, notCopied(access->lastError())};
        source = std::move(access);
    } else {
        auto catalogue = std::make_unique<Catalogue>();
        if (!catalogue->open(from, Catalogue::OpenMode::ReadOnly))
            return {false, notCopied(catalogue->lastError())};
        source = std::move(catalogue);
    }

    // A new catalogue file is written under a hidden name of its own beside the
    // destination and takes the destination's name once complete: a copy stopped
    // half-way never leaves a catalogue that looks whole, and the next start
    // removes what it left.
    const bool created = !toServer && !QFileInfo::exists(to) && !QFileInfo(to).isSymLink();
    if (!toServer)
        removeStaleWorkFiles(QFileInfo(to).absolutePath());
    const QString written = created ? workFilePath(to, QStringLiteral("copy")) : to;
    auto removeWritten = [&] {
        QFile::remove(written);
        QFile::remove(written + QStringLiteral("-journal"));
    };
    auto named = [&](QString why) {
        return created ? why.replace(quotedPath(written), quotedPath(to)) : why;
    };
    std::optional<CopyCount> count;
    QString error;
    {
        Catalogue target;
        if (!target.open(written)) {
            if (created)
                removeWritten();
            return {false, notCopied(named(target.lastError()))};
        }
        count = copyCatalogue(*source, target, &error);
    }
    if (!count) {
        // Nothing of a failed copy stays behind.
        if (created)
            removeWritten();
        return {false, notCopied(named(error))};
    }
    if (created && !QFile::rename(written, to)) {
        removeWritten();
        return {false, notCopied(QStringLiteral("Le nouveau catalogue n'a pas pu prendre le nom "
                                                "%1.")
                                     .arg(quotedPath(to)))};
    }
    return {true,
            copiedReport(*count, Catalogue::shownLocation(from), Catalogue::shownLocation(to))};
}

} // namespace quorv

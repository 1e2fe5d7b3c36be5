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

Result<CopyCount> copyCatalogue(CatalogueSource &from, Catalogue &to)
{
    const Result<bool> empty = to.isEmpty();
    if (!empty)
        return empty.failure();
    if (!*empty)
        return Failure{QStringLiteral("Le catalogue %1 n'est pas vide : un catalogue n'est copié "
                                      "que dans un catalogue vide, pour que rien n'y soit mêlé "
                                      "ni écrasé.")
                           .arg(quotedPath(to.path())),
                       {}};

    CopyCount count;
    // A number a character still knows after its spell was deleted must not come
    // to name a new spell: new numbers start after every number in use anywhere.
    int highest = std::max(0, from.highestNumberGiven().valueOr(0));
    const Result<void> copied = to.inTransaction([&]() -> Result<void> {
        // Why the copy stopped inside a visit, when it did.
        std::optional<Failure> stopped;
        // Spells go in batches: one statement each on a server, where every
        // statement is a round trip.
        QList<SpellRecord> batch;
        auto writeBatch = [&] {
            if (batch.isEmpty())
                return true;
            Result<void> written = to.addNumberedSpells(batch);
            batch.clear();
            if (!written)
                stopped = written.failure();
            return written.ok();
        };
        // A spell's number names it for good, in every character's list: two spells
        // under one number cannot both keep it, so the source is refused, naming it.
        QSet<int> numbers;
        const Result<void> spellsRead = from.readSpells([&](const SpellRecord &spell) {
            if (numbers.contains(spell.num)) {
                stopped = Failure{QStringLiteral("Le sort numéro %1 y figure deux fois ; un "
                                                 "catalogue QUORV ne donne chaque numéro qu'à "
                                                 "un sort.")
                                      .arg(spell.num),
                                  {}};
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
        if (stopped)
            return *stopped;
        if (!spellsRead)
            return spellsRead;
        if (!writeBatch())
            return *stopped;

        // Character names are unique in a catalogue; say which one is not, rather
        // than let the engine refuse it in its own words.
        QSet<QString> names;
        const Result<void> charactersRead =
            from.readCharacters([&](const CharacterRecord &character) {
                if (names.contains(character.name)) {
                    stopped = Failure{QStringLiteral("Le personnage %1 y figure deux fois ; un "
                                                     "catalogue QUORV ne connaît chaque "
                                                     "personnage qu'une fois.")
                                          .arg(quoted(character.name)),
                                      {}};
                    return false;
                }
                names.insert(character.name);
                if (Result<void> added = to.addCharacterRecord(character); !added) {
                    stopped = added.failure();
                    return false;
                }
                highest = std::max(highest, highestNumberNamed(character.chosen));
                ++count.characters;
                return true;
            });
        if (stopped)
            return *stopped;
        if (!charactersRead)
            return charactersRead;
        return to.numberNewSpellsAfter(highest);
    });
    if (!copied)
        return copied.failure();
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

Result<QString> copyCatalogueFile(const QString &fromPath, const QString &toPath)
{
    // Either side may be a file or a catalogue on a server.
    const bool fromServer = Catalogue::isServerLocation(fromPath);
    const bool toServer = Catalogue::isServerLocation(toPath);
    const QString from = fromServer ? fromPath : QFileInfo(fromPath).absoluteFilePath();
    const QString to = toServer ? toPath : QFileInfo(toPath).absoluteFilePath();
    auto notCopied = [&](const QString &why) {
        return Failure{QStringLiteral("Le catalogue %1 n'a pas été copié dans %2.\n%3")
                           .arg(quotedPath(Catalogue::shownLocation(from)),
                                quotedPath(Catalogue::shownLocation(to)), why),
                       why};
    };

    if (!fromServer && !QFileInfo(from).isFile())
        return notCopied(QStringLiteral("Ce fichier n'existe pas."));
    if (!fromServer && !toServer && QFileInfo(to).exists() &&
        QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return notCopied(QStringLiteral("C'est le même fichier."));

    // The catalogue of the Windows program is read as it is, never written.
    std::unique_ptr<CatalogueSource> source;
    if (AccessCatalogue::isAccessFile(from)) {
        auto access = std::make_unique<AccessCatalogue>();
        if (Result<void> opened = access->open(from); !opened)
            return notCopied(opened.message());
        source = std::move(access);
    } else {
        auto catalogue = std::make_unique<Catalogue>();
        if (Result<void> opened = catalogue->open(from, Catalogue::OpenMode::ReadOnly); !opened)
            return notCopied(opened.message());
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
    std::optional<Result<CopyCount>> count;
    {
        Catalogue target;
        if (Result<void> opened = target.open(written); !opened) {
            if (created)
                removeWritten();
            return notCopied(named(opened.message()));
        }
        count = copyCatalogue(*source, target);
    }
    if (!*count) {
        // Nothing of a failed copy stays behind.
        if (created)
            removeWritten();
        return notCopied(named(count->message()));
    }
    if (created && !QFile::rename(written, to)) {
        removeWritten();
        return notCopied(QStringLiteral("Le nouveau catalogue n'a pas pu prendre le nom %1.")
                             .arg(quotedPath(to)));
    }
    return copiedReport(**count, Catalogue::shownLocation(from), Catalogue::shownLocation(to));
}

} // namespace quorv

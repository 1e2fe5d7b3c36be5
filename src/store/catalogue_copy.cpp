#include "store/catalogue_copy.h"

#include "store/catalogue.h"
#include "store/chosen_list.h"
#include "store/quoting.h"

#include <QSet>

#include <algorithm>
#include <climits>

namespace quorv
{

namespace
{

constexpr qsizetype kSpellBatch = 1000;
// Spells read between two calls of progress.
constexpr int kProgressEvery = 100;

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

Result<CopyCount> copyCatalogue(CatalogueSource &from, Catalogue &to,
                                const std::function<void(int done, int total)> &progress)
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
            if (to.stopAsked()) {
                stopped = to.stoppedFailure();
                return false;
            }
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
            if (++count.spells % kProgressEvery == 0 && progress)
                progress(count.spells, 0);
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
                if (to.stopAsked()) {
                    stopped = to.stoppedFailure();
                    return false;
                }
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

} // namespace quorv

#pragma once

#include "store/records.h"
#include "store/result.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorv
{

class Catalogue;

// One spell record as a catalogue holds it, number included: the same whole
// record the editor and the sheet read.
using SpellRecord = Spell;

// One character record, with its chosen-spell list as stored.
struct CharacterRecord {
    QString name;
    QString game;
    QString chosen;
};

// A whole catalogue read record by record, whatever holds it. Records are handed
// over one at a time, so a large catalogue is never all in memory.
class CatalogueSource
{
public:
    virtual ~CatalogueSource() = default;
    // Hands every spell to visit, one after the other; stops as soon as visit
    // returns false. Fails when reading failed, with why as a French sentence; a
    // stop asked by visit is a failure with no message.
    virtual Result<void> readSpells(const std::function<bool(const SpellRecord &)> &visit) = 0;
    // The same for the characters.
    virtual Result<void>
    readCharacters(const std::function<bool(const CharacterRecord &)> &visit) = 0;
    // The highest spell number the source has ever given, deleted spells included,
    // when it keeps one; 0 otherwise.
    virtual Result<int> highestNumberGiven() { return 0; }
};

// What a copy carried over.
struct CopyCount {
    int spells = 0;
    int characters = 0;
};

// Copies every record of a source into an empty catalogue, in one transaction:
// spells keep their numbers, characters their lists, and spells added later are
// numbered after every number the source used. A catalogue that holds anything is
// refused untouched. On failure nothing is written and the French reason is given.
// progress(done, 0) tells the spells read so far; asked to stop
// (Catalogue::setStopFlag on `to`), the copy stops there and writes nothing.
Result<CopyCount> copyCatalogue(CatalogueSource &from, Catalogue &to,
                                const std::function<void(int done, int total)> &progress = {});

} // namespace quorv

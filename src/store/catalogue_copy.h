#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quorv
{

class Catalogue;

// One spell record as a catalogue holds it, number included.
struct SpellRecord {
    int num = 0;
    QString game;
    QString name;
    QString description;
};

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
    // returns false. False when reading failed (lastError() says why) or visit stopped.
    virtual bool readSpells(const std::function<bool(const SpellRecord &)> &visit) = 0;
    // The same for the characters.
    virtual bool readCharacters(const std::function<bool(const CharacterRecord &)> &visit) = 0;
    // The highest spell number the source has ever given, deleted spells included,
    // when it keeps one; 0 otherwise.
    virtual int highestNumberGiven() { return 0; }
    // Why the last read failed, as a French sentence.
    virtual QString lastError() const = 0;
};

// What a copy carried over.
struct CopyCount {
    int spells = 0;
    int characters = 0;
};

// Copies every record of a source into an empty catalogue, in one transaction:
// spells keep their numbers, characters their lists, and spells added later are
// numbered after every number the source used. A catalogue that holds anything is
// refused untouched. On failure nothing is written and the French reason is returned.
std::optional<CopyCount> copyCatalogue(CatalogueSource &from, Catalogue &to, QString *error);

// Copies the catalogue file from into the catalogue file to, which is created when
// missing and must be empty otherwise. The source is only read. On failure a file
// created for the copy is removed again. Returns a French report of the outcome.
struct CopyFileResult {
    bool ok = false;
    QString message;
};
CopyFileResult copyCatalogueFile(const QString &from, const QString &to);

} // namespace quorv

#pragma once

#include "store/result.h"

#include <QString>

#include <functional>

namespace quorv
{

class Catalogue;
class GameSource;

// What an export wrote.
struct ExportCount {
    int spells = 0;
    int characters = 0;
};

// Writes one game of a catalogue to a new file that is itself a QUORV catalogue
// holding only that game: its spells under their numbers and, when asked, its
// characters with the spells they know of it. An existing file at `path` is
// replaced only once the new one is whole. On failure nothing is left behind.
Result<ExportCount> exportGame(Catalogue &from, const QString &game, const QString &path,
                               bool withCharacters);

// What becomes of an imported spell whose name a spell of the receiving game
// already bears (when the import merges into an existing game).
enum class OnExistingSpell {
    KeepBoth, // both stay; the new one is named « Nom (2) » (or (3), …)
    Replace,  // the existing spell takes the imported description
    Skip,     // the existing spell stays as it is
};

struct ImportChoice {
    // The game in the source.
    QString game = {};
    // The name it takes in the receiving catalogue (upper-cased); empty: its own.
    QString as = {};
    // Whether to merge into a game of that name that already exists; otherwise an
    // existing game of that name refuses the import.
    bool merge = false;
    OnExistingSpell onExisting = OnExistingSpell::KeepBoth;
};

// What an import did, for the summary shown after it.
struct ImportReport {
    QString game; // the game's name in the receiving catalogue
    int spellsAdded = 0;
    int spellsRenamed = 0; // added under « Nom (2) » (counted in spellsAdded too)
    int spellsReplaced = 0;
    int spellsSkipped = 0;
    int spellsRefused = 0; // damaged records: a name or description no catalogue holds
    int charactersAdded = 0;
    int charactersRenamed = 0; // a character of that name existed (counted in added too)
    int charactersMerged = 0;  // an existing character of the game took the imported list
    int charactersSkipped = 0;
    int charactersRefused = 0;
    // The summary in French, one sentence per kind of record.
    QString summary() const;
};

// Checks a game name as the user gives it for an import (at most 20 characters,
// no control character); returns it upper-cased.
Result<QString> checkedGameName(const QString &name);

// Imports one game of a source into a catalogue, in one transaction: the spells get
// new numbers, the imported characters' known spells follow them. A character whose
// name the catalogue already holds in another game is renamed « NOM (2) »; one of
// the merged game follows the same choice as the spells (kept both and renamed,
// its known spells replaced, or skipped). On failure the catalogue is as it was.
// progress(done, 0) tells the spells read so far; asked to stop (Catalogue::setStopFlag
// on `to`), the import stops there and the catalogue is as it was.
Result<ImportReport> importGame(GameSource &from, Catalogue &to, const ImportChoice &choice,
                                const std::function<void(int done, int total)> &progress = {});

// The longest texts a catalogue keeps.
inline constexpr int kSpellNameLimit = 100;
inline constexpr int kDescriptionLimit = 65000;
inline constexpr int kGameNameLimit = 20;

} // namespace quorv

namespace quorv
{

// The command-line forms: what they did as one French report.
Result<QString> exportGameFile(Catalogue &from, const QString &game, const QString &file,
                               bool withCharacters);

struct ImportFileRequest {
    QString file;
    QString game; // the game to take from a catalogue of several; empty: its only one
    QString as;   // the name it takes; empty: its own
    bool merge = false;
    OnExistingSpell onExisting = OnExistingSpell::KeepBoth;
};
Result<QString> importGameFile(Catalogue &to, const ImportFileRequest &request);

} // namespace quorv

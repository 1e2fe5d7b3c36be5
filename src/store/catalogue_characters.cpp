/*
 * Each change first asks mayChange, then runs its statement through atomically, where zero rows
 * affected becomes a gone failure naming the character and success announces a Character change
 * for the other programs. replaceChosen is the guarded write, reporting Written, Changed or that
 * failure. changeKnown builds on it: whenever another write came first, it rereads the stored list
 * with chosenOf and applies the caller's edit again.
 */
#include "store/catalogue.h"

#include "store/chosen_list.h"
#include "store/quoting.h"
#include "store/statements.h"

#include <QSqlQuery>

// The characters' changes: their records and their chosen-spell lists, each
// written only over the list it was made from.

namespace quorv
{

// The gone flag lets callers tell a character that vanished from other failures, as goneGame does
// for games.
Failure Catalogue::goneCharacter(const QString &character) const
{
    Failure gone = failure(QStringLiteral("Le catalogue"),
                           QStringLiteral("le personnage %1 n'y est plus").arg(quoted(character)));
    gone.gone = true;
    return gone;
}

Result<void> Catalogue::setChosen(const QString &character, const QString &chosen)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        Result<QSqlQuery> s = run(changeStatement(sql::kSetChosen, {chosen, character}));
        if (!s)
            return s.failure();
        // No row updated means no character has that name any more.
        if (s->numRowsAffected() < 1)
            return goneCharacter(character);
        return announce(CatalogueChange::What::Character, character);
    });
}

Result<ChosenWrite> Catalogue::replaceChosen(const QString &character, const QString &readFrom,
                                             const QString &chosen)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed.failure();
    bool written = false;
    const Result<void> ran = atomically([&]() -> Result<void> {
        Result<QSqlQuery> s =
            run(changeStatement(sql::kReplaceChosen, {chosen, character, readFrom}));
        if (!s)
            return s.failure();
        written = s->numRowsAffected() >= 1;
        // No row is not an error inside the transaction; after it, characterExists tells a
        // vanished character (gone failure) from one whose list was changed by another write
        // (Changed).
        if (!written)
            return {};
        return announce(CatalogueChange::What::Character, character);
    });
    if (!ran)
        return ran.failure();
    if (written)
        return ChosenWrite::Written;
    const Result<bool> present = characterExists(character);
    if (!present)
        return present.failure();
    if (!*present)
        return goneCharacter(character);
    return ChosenWrite::Changed;
}

Result<QList<SpellRef>> Catalogue::changeKnown(const QString &character, const QString &readFrom,
                                               const std::function<void(QList<SpellRef> &)> &change)
{
    // base is the list that each round's write must still find stored.
    QString base = readFrom;
    // Each round loses only to a write that came in between; a few rounds settle
    // any real contention, and endless contention is reported rather than waited out.
    for (int round = 0; round < 8; ++round) {
        QList<SpellRef> known;
        if (!base.isEmpty()) {
            // An empty base means no spells are known; otherwise its comma-separated numbers are
            // resolved into spell references.
            Result<QList<SpellRef>> resolved = resolve(bQuorv::Decouper(base, QStringLiteral(",")));
            if (!resolved)
                return resolved.failure();
            known = std::move(*resolved);
        }
        change(known);
        // Sorted by name, so the list written holds its numbers in name order.
        sortByName(known);
        QList<int> numbers;
        numbers.reserve(known.size());
        for (const SpellRef &s : known)
            numbers.append(s.num);
        const Result<ChosenWrite> written =
            replaceChosen(character, base, buildChosenList(numbers));
        if (!written)
            return written.failure();
        if (*written == ChosenWrite::Written)
            return known;
        // The race was lost, so the next round starts from what is stored now. For example, round
        // 0 writes over readFrom, but another program wrote first and Changed comes back; round 1
        // applies change to that program's list. Eight lost rounds end in the failure below.
        const Result<std::optional<QString>> stored = chosenOf(character);
        if (!stored)
            return stored.failure();
        if (!stored->has_value())
            return goneCharacter(character);
        base = **stored;
    }
    return failure(QStringLiteral("Le catalogue"),
                   QStringLiteral("d'autres utilisateurs changent sans cesse les sorts de %1 ; "
                                  "réessayez")
                       .arg(quoted(character)));
}

Result<void> Catalogue::addCharacter(const QString &name, const QString &game)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        // No row count is checked here: a failing insert comes back as runChange's failure.
        if (Result<void> s = runChange(sql::kAddCharacter, {name, game}); !s)
            return s;
        return announce(CatalogueChange::What::Character, name);
    });
}

Result<void> Catalogue::renameCharacter(const QString &oldName, const QString &newName)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        Result<QSqlQuery> s = run(changeStatement(sql::kRenameCharacter, {newName, oldName}));
        if (!s)
            return s.failure();
        if (s->numRowsAffected() < 1)
            return goneCharacter(oldName);
        // The announcement carries both names, the new one as renamedTo.
        return announce(CatalogueChange::What::Character, oldName, newName);
    });
}

Result<void> Catalogue::deleteCharacter(const QString &name)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        Result<QSqlQuery> s = run(changeStatement(sql::kDeleteCharacter, {name}));
        if (!s)
            return s.failure();
        if (s->numRowsAffected() < 1)
            return goneCharacter(name);
        return announce(CatalogueChange::What::Character, name);
    });
}

} // namespace quorv

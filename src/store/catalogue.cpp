#include "store/catalogue.h"

#include "store/chosen_list.h"
#include "store/french_order.h"
#include "store/quoting.h"
#include "store/server/server.h"
#include "store/statements.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

#include <climits>

namespace quorv
{

namespace
{

// Less room than this on the catalogue's disk: a write that failed failed for want of it
// (a change writes its journal and its pages, a few of 4 KiB each).
constexpr qint64 MinimumRoom = 256 * 1024;

} // namespace

Failure Catalogue::failure(const QString &what, const QString &cause) const
{
    return {QStringLiteral("%1 %2 : %3.").arg(what, quotedPath(m_path), cause), cause};
}

QString Catalogue::explain(const QSqlError &error)
{
    if (!m_server) {
        // A full disk may reach SQLite as a failed write or sync rather than as
        // "disk full": the room left on the catalogue's disk tells which it was.
        if (primaryCode(error) == 10) {
            const QStorageInfo disk(QFileInfo(m_path).absolutePath());
            if (disk.isValid() && disk.bytesAvailable() < MinimumRoom)
                return diskFullMessage();
        }
        return describe(error);
    }
    if (m_watchdog && m_watchdog->fired()) {
        m_lost = true;
        return QStringLiteral("le serveur ne répond plus (QUORV a renoncé après %1 secondes "
                              "d'attente) ; réessayez quand il répondra de nouveau")
            .arg(m_watchdog->limit().count() / 1000);
    }
    if (server::connectionLost(error) || !database().isOpen()) {
        m_lost = true;
        // A failed reconnection says why better than the statement that could not run.
        if (!database().isOpen() && database().lastError().isValid())
            return server::describe(database().lastError());
    }
    return server::describe(error);
}

Result<QSqlQuery> Catalogue::run(const Statement &statement)
{
    const ServerWatchdog::Guard watch(watchdog());
    QSqlQuery query;
    if (statement.runOn(connection(), m_dialect->textsWithoutNul, query))
        return query;
    if (mayRunAgain(statement, query.lastError()) &&
        statement.runOn(connection(), m_dialect->textsWithoutNul, query))
        return query;
    return failure(QStringLiteral("Le catalogue"), explain(query.lastError()));
}

Result<void> Catalogue::runChange(const char *statement, QVariantList values)
{
    if (Result<QSqlQuery> s = run(changeStatement(statement, std::move(values))); !s)
        return s.failure();
    return {};
}

// A read that stops on an error is no shorter list: it fails.
Result<void> Catalogue::readToTheEnd(const QSqlQuery &query)
{
    if (!query.lastError().isValid())
        return {};
    return failure(QStringLiteral("Le catalogue"), explain(query.lastError()));
}

Result<QStringList> Catalogue::games()
{
    Result<QSqlQuery> s = run(readStatement(sql::kGames));
    if (!s)
        return s.failure();
    QStringList games;
    while (s->next())
        games.append(s->value(0).toString());
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    frenchSortBy(
        games, [](const QString &g) -> const QString & { return g; },
        [](const QString &, const QString &) { return false; });
    return games;
}

Result<QList<CharacterRef>> Catalogue::characters()
{
    Result<QSqlQuery> s = run(readStatement(sql::kCharacters));
    if (!s)
        return s.failure();
    QList<CharacterRef> list;
    while (s->next())
        list.append({s->value(0).toString(), s->value(1).toString()});
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    frenchSortBy(
        list, [](const CharacterRef &c) -> const QString & { return c.name; },
        [](const CharacterRef &a, const CharacterRef &b) { return a.game < b.game; });
    return list;
}

Result<QList<SpellRef>> Catalogue::spellsOfGame(const QString &game)
{
    Result<QSqlQuery> s = run(readStatement(sql::kSpellsOfGame, {game}));
    if (!s)
        return s.failure();
    QList<SpellRef> spells;
    while (s->next())
        spells.append({s->value(0).toInt(), s->value(1).toString()});
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    sortByName(spells);
    return spells;
}

Result<std::optional<QString>> Catalogue::chosenOf(const QString &character)
{
    Result<QSqlQuery> s = run(readStatement(sql::kChosenOf, {character}));
    if (!s)
        return s.failure();
    if (!s->next()) {
        if (Result<void> end = readToTheEnd(*s); !end)
            return end.failure();
        return std::optional<QString>();
    }
    return std::optional<QString>(s->value(0).toString());
}

Result<QList<SpellRef>> Catalogue::resolve(const QStringList &pieces)
{
    // A piece names a spell when it is a whole number ("0012" is spell 12).
    QList<int> numbers;
    numbers.reserve(pieces.size());
    for (const QString &piece : pieces) {
        if (piece.isEmpty() || piece.size() > 12)
            continue;
        bool digits = true;
        for (const QChar c : piece)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digits)
            continue;
        const qint64 value = piece.toLongLong();
        if (value <= INT_MAX)
            numbers.append(int(value));
    }

    // One statement for the whole list: the numbers travel as one bound array value
    // (JSON for the file, an array literal for the server), built from validated integers.
    QString array;
    array.reserve(numbers.size() * 6 + 2);
    array += QLatin1Char(m_dialect->arrayOpen);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i)
            array += QLatin1Char(',');
        array += QString::number(numbers[i]);
    }
    array += QLatin1Char(m_dialect->arrayClose);
    Result<QSqlQuery> s = run(readStatement(m_dialect->resolve, {array}));
    if (!s)
        return s.failure();
    QHash<int, QString> names;
    names.reserve(numbers.size());
    while (s->next())
        names.insert(s->value(0).toInt(), s->value(1).toString());
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();

    QList<SpellRef> found;
    found.reserve(numbers.size());
    for (const int num : numbers) {
        const auto it = names.constFind(num);
        if (it != names.constEnd())
            found.append({num, *it});
    }
    return found;
}

Result<void> Catalogue::setChosen(const QString &character, const QString &chosen)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        Result<QSqlQuery> s = run(changeStatement(sql::kSetChosen, {chosen, character}));
        if (!s)
            return s.failure();
        if (s->numRowsAffected() < 1)
            return failure(QStringLiteral("Le catalogue"),
                           QStringLiteral("le personnage %1 n'y est plus").arg(quoted(character)));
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
        return failure(QStringLiteral("Le catalogue"),
                       QStringLiteral("le personnage %1 n'y est plus").arg(quoted(character)));
    return ChosenWrite::Changed;
}

Result<QList<SpellRef>>
Catalogue::changeKnown(const QString &character, const QString &readFrom,
                       const std::function<void(QList<SpellRef> &)> &change)
{
    QString base = readFrom;
    // Each round loses only to a write that came in between; a few rounds settle
    // any real contention, and endless contention is reported rather than waited out.
    for (int round = 0; round < 8; ++round) {
        QList<SpellRef> known;
        if (!base.isEmpty()) {
            Result<QList<SpellRef>> resolved = resolve(bQuorv::Decouper(base, QStringLiteral(",")));
            if (!resolved)
                return resolved.failure();
            known = std::move(*resolved);
        }
        change(known);
        sortByName(known);
        QList<int> numbers;
        numbers.reserve(known.size());
        for (const SpellRef &s : known)
            numbers.append(s.num);
        const Result<ChosenWrite> written = replaceChosen(character, base, buildChosenList(numbers));
        if (!written)
            return written.failure();
        if (*written == ChosenWrite::Written)
            return known;
        const Result<std::optional<QString>> stored = chosenOf(character);
        if (!stored)
            return stored.failure();
        if (!stored->has_value())
            return failure(QStringLiteral("Le catalogue"),
                           QStringLiteral("le personnage %1 n'y est plus").arg(quoted(character)));
        base = **stored;
    }
    return failure(QStringLiteral("Le catalogue"),
                   QStringLiteral("d'autres utilisateurs changent sans cesse les sorts de %1 ; "
                                  "réessayez")
                       .arg(quoted(character)));
}

Result<int> Catalogue::spellCount()
{
    Result<QSqlQuery> s = run(readStatement(sql::kSpellCount));
    if (!s)
        return s.failure();
    if (!s->next())
        return failure(QStringLiteral("Le catalogue"), explain(s->lastError()));
    return s->value(0).toInt();
}

Result<bool> Catalogue::exists(const char *statement, const QString &key)
{
    Result<QSqlQuery> s = run(readStatement(statement, {key}));
    if (!s)
        return s.failure();
    return s->next();
}

Result<bool> Catalogue::gameExists(const QString &game)
{
    return exists(sql::kGameExists, game);
}

Result<bool> Catalogue::characterExists(const QString &character)
{
    return exists(sql::kCharacterExists, character);
}

Result<void> Catalogue::addCharacter(const QString &name, const QString &game)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        if (Result<void> s = runChange(sql::kAddCharacter, {name, game}); !s)
            return s;
        return announce(CatalogueChange::What::Character, name);
    });
}

Result<int> Catalogue::addGame(const QString &name, const QString &placeholderRtf)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed.failure();
    int number = 0;
    const Result<void> ran = atomically([&]() -> Result<void> {
        Result<QSqlQuery> s = run(changeStatement(m_dialect->addGame, {name, placeholderRtf}));
        if (!s)
            return s.failure();
        const Result<int> given = newNumber(*s);
        if (!given)
            return given.failure();
        number = *given;
        if (Result<void> indexed =
                writeIndexRows({{number, QStringLiteral("<vide>"), placeholderRtf}});
            !indexed)
            return indexed;
        return announce(CatalogueChange::What::Game, name);
    });
    if (!ran)
        return ran.failure();
    return number;
}

Result<void> Catalogue::renameCharacter(const QString &oldName, const QString &newName)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        if (Result<void> s = runChange(sql::kRenameCharacter, {newName, oldName}); !s)
            return s;
        return announce(CatalogueChange::What::Character, oldName, newName);
    });
}

Result<void> Catalogue::atomically(const std::function<Result<void>()> &work)
{
    // On a server the announcement goes with the change's commit; on a file, the
    // search index's upkeep does.
    if (m_inTransaction || (!m_server && !indexKept()))
        return work();
    return inTransaction(work);
}

QString Catalogue::changeChannel()
{
    return QStringLiteral("quorv_catalogue");
}

Result<void> Catalogue::announce(CatalogueChange::What what, const QString &name,
                                 const QString &renamedTo)
{
    if (!m_server)
        return {};
    // Sent by the server when the transaction commits, never for one rolled back.
    if (Result<void> s = runChange(
            sql::kAnnounce, {changeChannel(), CatalogueChange{what, name, renamedTo}.text()});
        !s)
        return s;
    return {};
}

Result<void> Catalogue::inTransaction(const std::function<Result<void>()> &work)
{
    // Before the transaction: the before-change hook (the daily backup) cannot run
    // inside one.
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    const ServerWatchdog::Guard watch(watchdog());
    QSqlDatabase db = connection();
    bool begun = db.transaction();
    if (!begun && m_server && server::connectionLost(db.lastError())) {
        // Nothing was done yet: on a connection made again, the work starts afresh.
        m_lost = true;
        db = connection();
        begun = db.transaction();
    }
    if (!begun)
        return failure(QStringLiteral("Le catalogue"), explain(db.lastError()));
    m_inTransaction = true;
    Result<void> worked = work();
    m_inTransaction = false;
    if (!worked) {
        db.rollback();
        return worked;
    }
    if (!db.commit()) {
        const QString error = explain(db.lastError());
        db.rollback();
        return failure(QStringLiteral("Le catalogue"), error);
    }
    return {};
}

Result<void> Catalogue::lockGames()
{
    if (!m_dialect->lockGames)
        return {};
    // A lock takes no value and cannot be prepared on the server.
    const ServerWatchdog::Guard watch(watchdog());
    QSqlQuery q(connection());
    if (q.exec(QString::fromLatin1(m_dialect->lockGames)))
        return {};
    return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
}

Result<void> Catalogue::renameGame(const QString &oldName, const QString &newName)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    (void)indexKept();
    return inTransaction([&]() -> Result<void> {
        if (Result<void> locked = lockGames(); !locked)
            return locked;
        if (Result<void> spells = runChange(sql::kRenameGameSpells, {newName, oldName}); !spells)
            return spells;
        if (Result<void> indexed = renameIndexedGame(oldName, newName); !indexed)
            return indexed;
        if (Result<void> characters = runChange(sql::kRenameGameCharacters, {newName, oldName});
            !characters)
            return characters;
        return announce(CatalogueChange::What::Game, oldName, newName);
    });
}

Result<void> Catalogue::deleteGame(const QString &name)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    (void)indexKept();
    return inTransaction([&]() -> Result<void> {
        if (Result<void> locked = lockGames(); !locked)
            return locked;
        if (Result<void> unindexed = unindexGame(name); !unindexed)
            return unindexed;
        if (Result<void> spells = runChange(sql::kDeleteGameSpells, {name}); !spells)
            return spells;
        if (Result<void> characters = runChange(sql::kDeleteGameCharacters, {name}); !characters)
            return characters;
        return announce(CatalogueChange::What::Game, name);
    });
}

Result<void> Catalogue::deleteCharacter(const QString &name)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        if (Result<void> s = runChange(sql::kDeleteCharacter, {name}); !s)
            return s;
        return announce(CatalogueChange::What::Character, name);
    });
}

Result<void> Catalogue::deleteSpell(int num)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        if (Result<void> s = runChange(sql::kDeleteSpell, {num}); !s)
            return s;
        if (Result<void> unindexed = unindexSpell(num); !unindexed)
            return unindexed;
        return announce(CatalogueChange::What::Spells, QString());
    });
}

Result<std::optional<Spell>> Catalogue::spell(int num)
{
    Result<QSqlQuery> s = run(readStatement(sql::kSpell, {num}));
    if (!s)
        return s.failure();
    if (!s->next()) {
        if (Result<void> end = readToTheEnd(*s); !end)
            return end.failure();
        return std::optional<Spell>();
    }
    return std::optional<Spell>(Spell{s->value(0).toInt(), s->value(1).toString(),
                                      s->value(2).toString(), s->value(3).toString()});
}

Result<void> Catalogue::updateSpell(int num, const QString &game, const QString &name,
                                    const QString &description)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        Result<QSqlQuery> s =
            run(changeStatement(sql::kUpdateSpell, {game, name, description, num}));
        if (!s)
            return s.failure();
        if (s->numRowsAffected() < 1)
            return failure(QStringLiteral("Le catalogue"),
                           QStringLiteral("le sort numéro %1 n'y est plus").arg(num));
        if (Result<void> indexed = writeIndexRows({{num, name, description}}); !indexed)
            return indexed;
        return announce(CatalogueChange::What::Spells, game);
    });
}

Result<SpellWrite> Catalogue::replaceSpell(int num, const QString &game, const QString &name,
                                           const QString &description, const Spell &read)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed.failure();
    bool written = false;
    const Result<void> ran = atomically([&]() -> Result<void> {
        Result<QSqlQuery> s = run(changeStatement(
            sql::kReplaceSpell, {game, name, description, num, read.name, read.description}));
        if (!s)
            return s.failure();
        written = s->numRowsAffected() >= 1;
        if (!written)
            return {};
        if (Result<void> indexed = writeIndexRows({{num, name, description}}); !indexed)
            return indexed;
        return announce(CatalogueChange::What::Spells, game);
    });
    if (!ran)
        return ran.failure();
    if (written)
        return SpellWrite::Written;
    const Result<std::optional<Spell>> stored = spell(num);
    if (!stored)
        return stored.failure();
    return stored->has_value() ? SpellWrite::Changed : SpellWrite::Gone;
}

Result<int> Catalogue::newNumber(QSqlQuery &insert)
{
    if (!m_dialect->insertReturnsNumber)
        return insert.lastInsertId().toInt();
    if (!insert.next())
        return failure(QStringLiteral("Le catalogue"),
                       QStringLiteral("le numéro du nouveau sort manque"));
    return insert.value(0).toInt();
}

Result<int> Catalogue::addSpell(const QString &game, const QString &name,
                                const QString &description)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed.failure();
    int number = 0;
    const Result<void> ran = atomically([&]() -> Result<void> {
        Result<QSqlQuery> s = run(changeStatement(m_dialect->addSpell, {game, name, description}));
        if (!s)
            return s.failure();
        const Result<int> given = newNumber(*s);
        if (!given)
            return given.failure();
        number = *given;
        if (Result<void> indexed = writeIndexRows({{number, name, description}}); !indexed)
            return indexed;
        return announce(CatalogueChange::What::Spells, game);
    });
    if (!ran)
        return ran.failure();
    return number;
}

} // namespace quorv

#include "store/catalogue.h"

#include "store/server/server.h"
#include "store/statements.h"

#include <QSqlError>
#include <QSqlQuery>

// The catalogue's changes: each one allowed first, then run with its upkeep (the
// search index's rows, a server's announcement) in one transaction.

namespace quorv
{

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

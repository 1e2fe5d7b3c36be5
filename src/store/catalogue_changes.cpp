#include "store/catalogue.h"

#include "store/quoting.h"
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
    // The journal's rows go with the change's commit, and so do a server's
    // announcement and a file's search index upkeep.
    if (m_inTransaction || (!m_server && !m_journal && !indexKept()))
        return work();
    return inTransaction(work);
}

QString Catalogue::changeChannel()
{
    return QStringLiteral("quorv_catalogue");
}

Result<void> Catalogue::inTransaction(const std::function<Result<void>()> &work)
{
    // Before the transaction: the before-change hook (the daily backup) cannot run
    // inside one.
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    if (stopAsked())
        return stoppedFailure();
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
    m_pending.clear();
    Result<void> worked = work();
    if (worked)
        worked = writeJournal();
    // The commits that keep a file's index are counted beside it: a write the count
    // does not explain was made by a program that may have left the index behind.
    if (worked && !m_server && indexKept())
        worked = countIndexCommit();
    // Asked to stop up to the commit, the work leaves nothing behind.
    if (worked && stopAsked())
        worked = stoppedFailure();
    m_inTransaction = false;
    m_pending.clear();
    if (!worked) {
        db.rollback();
        return worked;
    }
    bool committed;
    {
        const ServerWatchdog::Guard commit(watchdog()); // the commit has its whole limit too
        committed = db.commit();
    }
    if (!committed)
        return settleCommit(db);
    return {};
}

Result<void> Catalogue::settleCommit(QSqlDatabase &db)
{
    const QString error = explain(db.lastError());
    const qint64 written = m_journalWritten;
    const int backend = m_backend;
    if (!m_server || !m_lost || written == 0) {
        db.rollback();
        return failure(QStringLiteral("Le catalogue"), error);
    }
    // The connection went while the commit was on its way: the server may have
    // committed it. Its journal row tells, on a new connection, before anything is
    // said, so that the user never does again what was done.
    const Result<bool> found = journalRowWritten(written, backend);
    if (found && *found)
        return {};
    if (found)
        return failure(QStringLiteral("Le catalogue"), error);
    return failure(QStringLiteral("Le catalogue"),
                   QStringLiteral("la connexion au serveur a été perdue pendant l'enregistrement "
                                  "et QUORV n'a pas pu vérifier s'il a eu lieu (%1) ; regardez "
                                  "si la modification est là avant de la refaire")
                       .arg(error));
}

Failure Catalogue::goneGame(const QString &game) const
{
    // A game is the spells that name it: none is left under that name.
    Failure gone = failure(QStringLiteral("Le catalogue"),
                           QStringLiteral("le jeu %1 n'y est plus").arg(quoted(game)));
    gone.gone = true;
    return gone;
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
        Result<QSqlQuery> spells = run(changeStatement(sql::kRenameGameSpells, {newName, oldName}));
        if (!spells)
            return spells.failure();
        if (spells->numRowsAffected() < 1)
            return goneGame(oldName);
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
        Result<QSqlQuery> spells = run(changeStatement(sql::kDeleteGameSpells, {name}));
        if (!spells)
            return spells.failure();
        if (spells->numRowsAffected() < 1)
            return goneGame(name);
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
        Result<QSqlQuery> s = run(changeStatement(sql::kDeleteSpell, {num}));
        if (!s)
            return s.failure();
        if (s->numRowsAffected() < 1) {
            Failure gone = failure(QStringLiteral("Le catalogue"),
                                   QStringLiteral("le sort numéro %1 n'y est plus").arg(num));
            gone.gone = true;
            return gone;
        }
        if (Result<void> unindexed = unindexSpell(num); !unindexed)
            return unindexed;
        return announce(CatalogueChange::What::Spells, QString(), QString(), num);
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
        return announce(CatalogueChange::What::Spells, game, QString(), num);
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
            sql::kReplaceSpell,
            {game, name, description, num, read.game, read.name, read.description}));
        if (!s)
            return s.failure();
        written = s->numRowsAffected() >= 1;
        if (!written)
            return {};
        if (Result<void> indexed = writeIndexRows({{num, name, description}}); !indexed)
            return indexed;
        return announce(CatalogueChange::What::Spells, game, QString(), num);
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
    return insertSpell(m_dialect->addSpell, {game, name, description}, game, name, description);
}

Result<int> Catalogue::addSpellToGame(const QString &game, const QString &name,
                                      const QString &description)
{
    return insertSpell(m_dialect->addSpellToGame, {game, name, description, game}, game, name,
                       description);
}

Result<int> Catalogue::insertSpell(const char *statement, const QVariantList &values,
                                   const QString &game, const QString &name,
                                   const QString &description)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed.failure();
    int number = 0;
    const Result<void> ran = atomically([&]() -> Result<void> {
        Result<QSqlQuery> s = run(changeStatement(statement, values));
        if (!s)
            return s.failure();
        // Into a game that another program renamed or deleted meanwhile: nothing
        // was added (a lone spell would bring the game back). A server gives the
        // number as the insert's one row; none, when nothing was inserted.
        if (m_dialect->insertReturnsNumber) {
            if (!s->next()) {
                if (Result<void> end = readToTheEnd(*s); !end)
                    return end;
                return goneGame(game);
            }
            number = s->value(0).toInt();
        } else {
            if (s->numRowsAffected() == 0)
                return goneGame(game);
            number = s->lastInsertId().toInt();
        }
        if (Result<void> indexed = writeIndexRows({{number, name, description}}); !indexed)
            return indexed;
        return announce(CatalogueChange::What::Spells, game, QString(), number);
    });
    if (!ran)
        return ran.failure();
    return number;
}

} // namespace quorv

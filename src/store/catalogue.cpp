#include "store/catalogue.h"

#include "store/chosen_list.h"
#include "store/french_order.h"
#include "store/server.h"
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

bool Catalogue::fail(const QString &what, const QString &engineMessage)
{
    m_error = QStringLiteral("%1 %2 : %3.").arg(what, quoted(m_path), engineMessage);
    return false;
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
    if (server::connectionLost(error) || !database().isOpen()) {
        m_lost = true;
        // A failed reconnection says why better than the statement that could not run.
        if (!database().isOpen() && database().lastError().isValid())
            return server::describe(database().lastError());
    }
    return server::describe(error);
}

// A read that stops on an error is no shorter list: it fails.
bool Catalogue::readToTheEnd(const QSqlQuery &query)
{
    if (!query.lastError().isValid())
        return true;
    return fail(QStringLiteral("Le catalogue"), explain(query.lastError()));
}

QStringList Catalogue::games()
{
    m_error.clear();
    QUORV_RUN(s, sql::kGames);
    QStringList games;
    if (!s.ok)
        return games;
    while (s.query.next())
        games.append(s.query.value(0).toString());
    if (!readToTheEnd(s.query))
        return {};
    frenchSortBy(
        games, [](const QString &g) -> const QString & { return g; },
        [](const QString &, const QString &) { return false; });
    return games;
}

QList<CharacterRef> Catalogue::characters()
{
    m_error.clear();
    QUORV_RUN(s, sql::kCharacters);
    QList<CharacterRef> list;
    if (!s.ok)
        return list;
    while (s.query.next())
        list.append({s.query.value(0).toString(), s.query.value(1).toString()});
    if (!readToTheEnd(s.query))
        return {};
    frenchSortBy(
        list, [](const CharacterRef &c) -> const QString & { return c.name; },
        [](const CharacterRef &a, const CharacterRef &b) { return a.game < b.game; });
    return list;
}

QList<SpellRef> Catalogue::spellsOfGame(const QString &game)
{
    m_error.clear();
    QUORV_RUN(s, sql::kSpellsOfGame, game);
    QList<SpellRef> spells;
    if (!s.ok)
        return spells;
    while (s.query.next())
        spells.append({s.query.value(0).toInt(), s.query.value(1).toString()});
    if (!readToTheEnd(s.query))
        return {};
    sortByName(spells);
    return spells;
}

std::optional<QString> Catalogue::chosenOf(const QString &character)
{
    m_error.clear();
    QUORV_RUN(s, sql::kChosenOf, character);
    if (!s.ok)
        return std::nullopt;
    if (!s.query.next()) {
        (void)readToTheEnd(s.query);
        return std::nullopt;
    }
    return s.query.value(0).toString();
}

QList<SpellRef> Catalogue::resolve(const QStringList &pieces)
{
    m_error.clear();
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
    array += QLatin1Char(m_dialect->open);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i)
            array += QLatin1Char(',');
        array += QString::number(numbers[i]);
    }
    array += QLatin1Char(m_dialect->close);
    QUORV_RUN(s, m_dialect->resolve, array);
    if (!s.ok)
        return {};
    QHash<int, QString> names;
    names.reserve(numbers.size());
    while (s.query.next())
        names.insert(s.query.value(0).toInt(), s.query.value(1).toString());
    if (!readToTheEnd(s.query))
        return {};

    QList<SpellRef> found;
    found.reserve(numbers.size());
    for (const int num : numbers) {
        const auto it = names.constFind(num);
        if (it != names.constEnd())
            found.append({num, *it});
    }
    return found;
}

bool Catalogue::setChosen(const QString &character, const QString &chosen)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kSetChosen, chosen, character);
    if (!s.ok)
        return false;
    if (s.query.numRowsAffected() < 1)
        return fail(QStringLiteral("Le catalogue"),
                    QStringLiteral("le personnage «\u00A0%1\u00A0» n'y est plus").arg(character));
    return true;
}

ChosenWrite Catalogue::replaceChosen(const QString &character, const QString &readFrom,
                                     const QString &chosen)
{
    m_error.clear();
    if (!mayChange())
        return ChosenWrite::Failed;
    QUORV_RUN(s, sql::kReplaceChosen, chosen, character, readFrom);
    if (!s.ok)
        return ChosenWrite::Failed;
    if (s.query.numRowsAffected() >= 1)
        return ChosenWrite::Written;
    const std::optional<bool> present = characterExists(character);
    if (!present)
        return ChosenWrite::Failed;
    if (!*present) {
        fail(QStringLiteral("Le catalogue"),
             QStringLiteral("le personnage «\u00A0%1\u00A0» n'y est plus").arg(character));
        return ChosenWrite::Failed;
    }
    return ChosenWrite::Changed;
}

std::optional<QList<SpellRef>>
Catalogue::changeKnown(const QString &character, const QString &readFrom,
                       const std::function<void(QList<SpellRef> &)> &change)
{
    QString base = readFrom;
    // Each round loses only to a write that came in between; a few rounds settle
    // any real contention, and endless contention is reported rather than waited out.
    for (int round = 0; round < 8; ++round) {
        m_error.clear();
        QList<SpellRef> known;
        if (!base.isEmpty()) {
            known = resolve(bQuorv::Decouper(base, QStringLiteral(",")));
            if (!m_error.isEmpty())
                return std::nullopt;
        }
        change(known);
        sortByName(known);
        QList<int> numbers;
        numbers.reserve(known.size());
        for (const SpellRef &s : known)
            numbers.append(s.num);
        switch (replaceChosen(character, base, buildChosenList(numbers))) {
        case ChosenWrite::Written:
            return known;
        case ChosenWrite::Failed:
            return std::nullopt;
        case ChosenWrite::Changed:
            break;
        }
        const std::optional<QString> stored = chosenOf(character);
        if (!stored) {
            if (m_error.isEmpty())
                fail(QStringLiteral("Le catalogue"),
                     QStringLiteral("le personnage «\u00A0%1\u00A0» n'y est plus").arg(character));
            return std::nullopt;
        }
        base = *stored;
    }
    fail(QStringLiteral("Le catalogue"),
         QStringLiteral("d'autres utilisateurs changent sans cesse les sorts de «\u00A0%1\u00A0» ; "
                        "réessayez")
             .arg(character));
    return std::nullopt;
}

int Catalogue::spellCount()
{
    m_error.clear();
    QUORV_RUN(s, sql::kSpellCount);
    if (!s.ok || !s.query.next())
        return -1;
    return s.query.value(0).toInt();
}

std::optional<bool> Catalogue::exists(const char *statement, const QString &key)
{
    m_error.clear();
    QUORV_RUN(s, statement, key);
    if (!s.ok)
        return std::nullopt;
    return s.query.next();
}

std::optional<bool> Catalogue::gameExists(const QString &game)
{
    return exists(sql::kGameExists, game);
}

std::optional<bool> Catalogue::characterExists(const QString &character)
{
    return exists(sql::kCharacterExists, character);
}

bool Catalogue::addCharacter(const QString &name, const QString &game)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kAddCharacter, name, game);
    return s.ok;
}

std::optional<int> Catalogue::addGame(const QString &name, const QString &placeholderRtf)
{
    m_error.clear();
    if (!mayChange())
        return std::nullopt;
    std::optional<int> num;
    const bool added = withIndex([&] {
        QUORV_RUN(s, m_dialect->addGame, name, placeholderRtf);
        num = s.ok ? newNumber(s.query) : std::nullopt;
        return num && writeIndexRows({{*num, QStringLiteral("<vide>"), placeholderRtf}});
    });
    return added ? num : std::nullopt;
}

bool Catalogue::renameCharacter(const QString &oldName, const QString &newName)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kRenameCharacter, newName, oldName);
    return s.ok;
}

bool Catalogue::inTransaction(const std::function<bool()> &work)
{
    // Before the transaction: the before-change hook (the daily backup) cannot run
    // inside one.
    if (!mayChange())
        return false;
    QSqlDatabase db = connection();
    bool begun = db.transaction();
    if (!begun && m_server && server::connectionLost(db.lastError())) {
        // Nothing was done yet: on a connection made again, the work starts afresh.
        m_lost = true;
        db = connection();
        begun = db.transaction();
    }
    if (!begun)
        return fail(QStringLiteral("Le catalogue"), explain(db.lastError()));
    m_inTransaction = true;
    const bool worked = work();
    m_inTransaction = false;
    if (!worked) {
        const QString error = m_error;
        db.rollback();
        m_error = error;
        return false;
    }
    if (!db.commit()) {
        const QString error = explain(db.lastError());
        db.rollback();
        return fail(QStringLiteral("Le catalogue"), error);
    }
    return true;
}

bool Catalogue::lockGames()
{
    if (!m_dialect->lockGames)
        return true;
    // A lock takes no value and cannot be prepared on the server.
    QSqlQuery q(connection());
    if (q.exec(QString::fromLatin1(m_dialect->lockGames)))
        return true;
    return fail(QStringLiteral("Le catalogue"), explain(q.lastError()));
}

bool Catalogue::renameGame(const QString &oldName, const QString &newName)
{
    m_error.clear();
    if (!mayChange())
        return false;
    (void)indexKept();
    return inTransaction([&] {
        if (!lockGames())
            return false;
        QUORV_RUN(spells, sql::kRenameGameSpells, newName, oldName);
        if (!spells.ok || !renameIndexedGame(oldName, newName))
            return false;
        QUORV_RUN(characters, sql::kRenameGameCharacters, newName, oldName);
        return characters.ok;
    });
}

bool Catalogue::deleteGame(const QString &name)
{
    m_error.clear();
    if (!mayChange())
        return false;
    (void)indexKept();
    return inTransaction([&] {
        if (!lockGames())
            return false;
        if (!unindexGame(name))
            return false;
        QUORV_RUN(spells, sql::kDeleteGameSpells, name);
        if (!spells.ok)
            return false;
        QUORV_RUN(characters, sql::kDeleteGameCharacters, name);
        return characters.ok;
    });
}

bool Catalogue::deleteCharacter(const QString &name)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kDeleteCharacter, name);
    return s.ok;
}

bool Catalogue::deleteSpell(int num)
{
    m_error.clear();
    if (!mayChange())
        return false;
    return withIndex([&] {
        QUORV_RUN(s, sql::kDeleteSpell, num);
        return s.ok && unindexSpell(num);
    });
}

std::optional<Spell> Catalogue::spell(int num)
{
    m_error.clear();
    QUORV_RUN(s, sql::kSpell, num);
    if (!s.ok || !s.query.next())
        return std::nullopt;
    return Spell{s.query.value(0).toInt(), s.query.value(1).toString(), s.query.value(2).toString(),
                 s.query.value(3).toString()};
}

bool Catalogue::updateSpell(int num, const QString &game, const QString &name,
                            const QString &description)
{
    m_error.clear();
    if (!mayChange())
        return false;
    return withIndex([&] {
        QUORV_RUN(s, sql::kUpdateSpell, game, name, description, num);
        if (!s.ok)
            return false;
        if (s.query.numRowsAffected() < 1)
            return fail(QStringLiteral("Le catalogue"),
                        QStringLiteral("le sort numéro %1 n'y est plus").arg(num));
        return writeIndexRows({{num, name, description}});
    });
}

std::optional<int> Catalogue::newNumber(QSqlQuery &insert)
{
    if (!m_dialect->insertReturnsNumber)
        return insert.lastInsertId().toInt();
    if (!insert.next()) {
        fail(QStringLiteral("Le catalogue"), QStringLiteral("le numéro du nouveau sort manque"));
        return std::nullopt;
    }
    return insert.value(0).toInt();
}

std::optional<int> Catalogue::addSpell(const QString &game, const QString &name,
                                       const QString &description)
{
    m_error.clear();
    if (!mayChange())
        return std::nullopt;
    std::optional<int> num;
    const bool added = withIndex([&] {
        QUORV_RUN(s, m_dialect->addSpell, game, name, description);
        num = s.ok ? newNumber(s.query) : std::nullopt;
        return num && writeIndexRows({{*num, name, description}});
    });
    return added ? num : std::nullopt;
}

} // namespace quorv

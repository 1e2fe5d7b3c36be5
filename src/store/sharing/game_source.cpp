#include "store/sharing/game_source.h"

#include "store/access/access_catalogue.h"
#include "store/catalogue.h"
#include "store/french_order.h"
#include "store/quoting.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <climits>

namespace quorv
{

namespace
{

// No value of a catalogue comes near this: a description holds at most 65000
// characters, a chosen-spell list five per spell. A file announcing a longer value
// is refused by the engine before the value is read into memory.
constexpr int kLongestValue = 4 * 1024 * 1024;

void sortFrench(QStringList &names)
{
    frenchSortBy(
        names, [](const QString &n) -> const QString & { return n; },
        [](const QString &, const QString &) { return false; });
}

// A QUORV catalogue file read as untrusted input, through SQLite's own interface:
// read-only and immutable (no lock, no journal, nothing written), the schema not
// trusted (no function with side effects runs from it), triggers and views off,
// and a bound on the length of any value.
class SqliteGameFile final : public GameSource
{
public:
    ~SqliteGameFile() override
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }

    Result<void> open(const QString &path)
    {
        m_path = QFileInfo(path).absoluteFilePath();
        const QFileInfo info(m_path);
        if (!info.isFile())
            return fail(QStringLiteral("ce fichier n'existe pas"));
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("il ne peut pas être lu (%1)").arg(file.errorString()));
        const QByteArray head = file.read(16);
        file.close();
        if (head != QByteArrayLiteral("SQLite format 3\0"))
            return fail(QStringLiteral("ce n'est ni un jeu ni un catalogue QUORV"));

        const QByteArray uri =
            QUrl::fromLocalFile(m_path).toEncoded() + QByteArrayLiteral("?mode=ro&immutable=1");
        const int opened = sqlite3_open_v2(uri.constData(), &m_db,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (opened != SQLITE_OK)
            return engineFailure();
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kLongestValue);
        return checkSchema();
    }

    Result<QStringList> games() override
    {
        QStringList names;
        const Result<void> read = run("SELECT DISTINCT Jeu FROM Quorv", {}, [&](sqlite3_stmt *s) {
            if (sqlite3_column_type(s, 0) == SQLITE_TEXT)
                names.append(text(s, 0));
            return true;
        });
        if (!read)
            return read.failure();
        sortFrench(names);
        return names;
    }

    Result<void> readSpells(const QString &game,
                            const std::function<bool(const SpellRecord &)> &visit) override
    {
        SpellRecord record;
        return run("SELECT Num, Jeu, Nom, Description FROM Quorv WHERE Jeu = ?1 ORDER BY Num", game,
                   [&](sqlite3_stmt *s) {
                       // A record of another shape (a number that is not one, a text
                       // that is a blob) is handed on as one the importer refuses.
                       record.num = sqlite3_column_type(s, 0) == SQLITE_INTEGER
                                        ? int(std::clamp<sqlite3_int64>(sqlite3_column_int64(s, 0),
                                                                        0, INT_MAX))
                                        : 0;
                       record.game = text(s, 1);
                       record.name = textOrInvalid(s, 2);
                       record.description = textOrInvalid(s, 3);
                       return visit(record);
                   });
    }

    Result<void> readCharacters(const QString &game,
                                const std::function<bool(const CharacterRecord &)> &visit) override
    {
        CharacterRecord record;
        return run("SELECT Perso, Jeu, Choisis FROM Personnages WHERE Jeu = ?1 ORDER BY rowid",
                   game, [&](sqlite3_stmt *s) {
                       record.name = textOrInvalid(s, 0);
                       record.game = text(s, 1);
                       record.chosen = text(s, 2);
                       return visit(record);
                   });
    }

private:
    Failure fail(const QString &why) const
    {
        return {QStringLiteral("Le fichier %1 ne peut pas être importé : %2.")
                    .arg(quotedPath(m_path), why),
                why};
    }

    Failure engineFailure() const
    {
        const int code = m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_CANTOPEN;
        switch (code) {
        case SQLITE_TOOBIG:
            return fail(QStringLiteral("il contient un texte démesuré, qu'aucun catalogue QUORV "
                                       "ne contient"));
        // The engine's own words are English: each case is said in French, the
        // engine's code kept for whoever looks further.
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return fail(QStringLiteral("il est endommagé : une partie de son contenu manque ou "
                                       "est illisible (il a peut-être été coupé en chemin)"));
        case SQLITE_NOMEM:
            return fail(QStringLiteral("la mémoire manque pour le lire"));
        case SQLITE_CANTOPEN:
            return fail(QStringLiteral("il ne peut pas être ouvert"));
        case SQLITE_IOERR:
            return fail(QStringLiteral("il ne peut pas être lu : le disque a refusé de le lire "
                                       "jusqu'au bout"));
        default:
            return fail(QStringLiteral("il ne peut pas être lu (erreur %1 de SQLite)").arg(code));
        }
    }

    static QString text(sqlite3_stmt *s, int column)
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(s, column)) : QString();
    }

    // A text column; a number or a blob where text belongs reads as a text that
    // the importer's checks refuse (a control character).
    static QString textOrInvalid(sqlite3_stmt *s, int column)
    {
        const int type = sqlite3_column_type(s, column);
        if (type == SQLITE_TEXT || type == SQLITE_NULL)
            return text(s, column);
        return QStringLiteral("\x01");
    }

    // Runs a read with at most one bound text; visit sees each row, and may stop the read.
    Result<void> run(const char *statement, const QString &value,
                     const std::function<bool(sqlite3_stmt *)> &visit)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, statement, -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            // A damaged file fails here too, reading its schema: it is said as damaged.
            if ((sqlite3_errcode(m_db) & 0xff) != SQLITE_ERROR)
                return engineFailure();
            return fail(QStringLiteral("ses tables ne sont pas celles d'un catalogue QUORV"));
        }
        if (sqlite3_bind_parameter_count(s) > 0) {
            const QByteArray utf8 = value.toUtf8();
            sqlite3_bind_text(s, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        int step;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            if (!visit(s)) {
                sqlite3_finalize(s);
                return {};
            }
        }
        if (step != SQLITE_DONE) {
            const Failure failed = engineFailure();
            sqlite3_finalize(s);
            return failed;
        }
        sqlite3_finalize(s);
        return {};
    }

    // Before anything is read: the two tables must be plain tables, and nothing a
    // QUORV catalogue never holds (a view, a trigger) may be there. Other tables
    // are left alone: they are never read.
    Result<void> checkSchema()
    {
        QSet<QString> tables;
        bool foreign = false;
        const Result<void> read =
            run("SELECT type, name, sql FROM sqlite_schema", {}, [&](sqlite3_stmt *s) {
                const QString type = text(s, 0);
                const QString name = text(s, 1).toLower();
                const QString sql = text(s, 2).simplified().toUpper();
                if (type == QLatin1String("view") || type == QLatin1String("trigger"))
                    foreign = true;
                else if (type == QLatin1String("table") &&
                         sql.startsWith(QLatin1String("CREATE TABLE")))
                    tables.insert(name);
                return true;
            });
        if (!read)
            return read;
        if (foreign)
            return fail(QStringLiteral("il contient des vues ou des déclencheurs, qu'un "
                                       "catalogue QUORV ne contient jamais"));
        if (!tables.contains(QStringLiteral("quorv")) ||
            !tables.contains(QStringLiteral("personnages")))
            return fail(QStringLiteral("ce n'est ni un jeu ni un catalogue QUORV (les tables "
                                       "Quorv et Personnages n'y sont pas)"));
        // The columns: a statement that names them prepares only when they are there.
        for (const char *statement : {"SELECT Num, Jeu, Nom, Description FROM Quorv LIMIT 0",
                                      "SELECT Perso, Jeu, Choisis FROM Personnages LIMIT 0"})
            if (Result<void> named = run(statement, {}, [](sqlite3_stmt *) { return true; });
                !named)
                return named;
        return {};
    }

    sqlite3 *m_db = nullptr;
    QString m_path;
};

// Any whole-catalogue source (the Access file, a catalogue on a server) read one
// game at a time.
class WholeCatalogueSource final : public GameSource
{
public:
    explicit WholeCatalogueSource(std::unique_ptr<CatalogueSource> source)
        : m_source(std::move(source))
    {
    }

    Result<QStringList> games() override
    {
        QSet<QString> seen;
        const Result<void> read = m_source->readSpells([&](const SpellRecord &spell) {
            seen.insert(spell.game);
            return true;
        });
        if (!read)
            return read.failure();
        QStringList names(seen.begin(), seen.end());
        sortFrench(names);
        return names;
    }

    Result<void> readSpells(const QString &game,
                            const std::function<bool(const SpellRecord &)> &visit) override
    {
        return m_source->readSpells(
            [&](const SpellRecord &spell) { return spell.game != game || visit(spell); });
    }

    Result<void> readCharacters(const QString &game,
                                const std::function<bool(const CharacterRecord &)> &visit) override
    {
        return m_source->readCharacters([&](const CharacterRecord &character) {
            return character.game != game || visit(character);
        });
    }

private:
    std::unique_ptr<CatalogueSource> m_source;
};

} // namespace

bool hasControlCharacters(const QString &name)
{
    return std::any_of(name.begin(), name.end(), isControlCharacter);
}

Result<std::unique_ptr<GameSource>> openGameSource(const QString &location,
                                                   const QString &receiving)
{
    if (location == receiving ||
        (!Catalogue::isServerLocation(location) && !receiving.isEmpty() &&
         !Catalogue::isServerLocation(receiving) && QFileInfo::exists(location) &&
         QFileInfo(location).canonicalFilePath() == QFileInfo(receiving).canonicalFilePath())) {
        return Failure{QStringLiteral("Le fichier %1 est le catalogue ouvert : un jeu s'importe "
                                      "d'un autre catalogue.")
                           .arg(quotedPath(Catalogue::shownLocation(location))),
                       {}};
    }
    if (Catalogue::isServerLocation(location)) {
        auto catalogue = std::make_unique<Catalogue>();
        if (const Result<void> opened = catalogue->open(location, Catalogue::OpenMode::ReadOnly);
            !opened)
            return opened.failure();
        return std::unique_ptr<GameSource>(
            std::make_unique<WholeCatalogueSource>(std::move(catalogue)));
    }
    // The catalogue of the Windows program, through its own reader.
    if (AccessCatalogue::isAccessFile(location)) {
        auto access = std::make_unique<AccessCatalogue>();
        if (const Result<void> opened = access->open(location); !opened)
            return opened.failure();
        return std::unique_ptr<GameSource>(
            std::make_unique<WholeCatalogueSource>(std::move(access)));
    }
    auto file = std::make_unique<SqliteGameFile>();
    if (const Result<void> opened = file->open(location); !opened)
        return opened.failure();
    return std::unique_ptr<GameSource>(std::move(file));
}

} // namespace quorv

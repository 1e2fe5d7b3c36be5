#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlQuery;

#include "store/catalogue_change.h"
#include "store/catalogue_copy.h"
#include "store/records.h"
#include "store/result.h"
#include "store/server/server_watchdog.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorv
{

struct Dialect;
struct Statement;
struct SearchHit; // store/search/search_index.h

// The most results one search gives.
inline constexpr int kMaxSearchHits = 100;

// How a guarded write of a spell ended, when it did not fail.
enum class SpellWrite {
    Written,
    Changed, // another user changed its name or description since it was read
    Gone,    // another user deleted it
};

// How a guarded write of a chosen-spell list ended, when it did not fail.
enum class ChosenWrite {
    Written,
    Changed, // the stored list was no longer the one the new list was built from
};

// What the change journal holds after a row already seen: the other programs'
// changes in the order they were committed.
struct JournalRead {
    QList<CatalogueChange> changes;
    // The last row read (this program's own rows count, though they are left out).
    qint64 last = 0;
    // Rows by other programs among those read.
    int others = 0;
    // Rows were trimmed before they were read, or the catalogue keeps no journal:
    // anything may have changed.
    bool unknown = false;
    // The read stopped at its limit: more rows follow.
    bool more = false;
};

// The catalogue: the tables Quorv (spells) and Personnages (characters), in one
// SQLite file or in a database on a PostgreSQL server. Every statement the program
// runs is one named operation here, run with bound values. Every operation returns
// its Result: the value, or why it failed, in French, with the engine's own words
// as its cause; nothing is half-written.
// It is also a source for copying a whole catalogue (catalogue_copy.h).
class Catalogue : public CatalogueSource
{
public:
    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    // Where the catalogue lives when none is named: quorv.mdb beside the program,
    // or, for an installed copy or when that folder cannot be written and holds
    // no catalogue, in the user's data folder (quorv/quorv.mdb).
    static QString defaultPath();

    enum class OpenMode {
        ReadWrite, // creates the file on first start
        ReadOnly,  // only an existing catalogue, never written
    };
    // Opens (and on first start creates) the catalogue file. A file that exists
    // but is no usable catalogue is never changed; the message names it and says why.
    // A location of the form postgresql://user@host:port/database opens a catalogue
    // on a server instead: an empty database receives the tables, one that holds
    // other tables is refused untouched. The password, when the server asks for one,
    // comes from PostgreSQL's own password file (~/.pgpass, PGPASSFILE) or PGPASSWORD.
    Result<void> open(const QString &path, OpenMode mode = OpenMode::ReadWrite);
    // Whether a location names a catalogue on a server rather than a file.
    static bool isServerLocation(const QString &location);
    // A location as messages show it: a file's absolute path, a server's address.
    static QString shownLocation(const QString &location);
    bool isOpen() const;
    // How it was opened: another connection to the same catalogue opens it at the
    // location as it was given (a server's address as written, which path() is not)
    // and in the same mode.
    QString location() const { return m_location; }
    OpenMode openMode() const { return m_openMode; }
    // The file's path, or the server's address (never with a password).
    QString path() const { return m_path; }
    // Why every change is refused (a read-only file or medium), or empty when
    // changes can be written.
    QString readOnlyReason() const { return m_readOnlyReason; }
    // Runs before each change is written, once the change is allowed (the daily
    // backup hangs here). It cannot stop the change.
    void setBeforeChange(std::function<void()> hook) { m_beforeChange = std::move(hook); }
    const std::function<void()> &beforeChange() const { return m_beforeChange; }

    // Game list: distinct games of the spell table, in French order.
    Result<QStringList> games();
    // Character list: every character with its game, in French order of names.
    Result<QList<CharacterRef>> characters();
    // Spells of one game, in French order of names (ties by number).
    Result<QList<SpellRef>> spellsOfGame(const QString &game);
    // The stored chosen-spell list of a character; nullopt when there is no such character.
    Result<std::optional<QString>> chosenOf(const QString &character);
    // Resolves chosen-spell pieces ("0012") to spells, in the order of the pieces.
    // A piece that is not a number, or names no spell any more, gives nothing.
    Result<QList<SpellRef>> resolve(const QStringList &pieces);
    // Writes a character's chosen-spell list. Fails when no such character exists.
    Result<void> setChosen(const QString &character, const QString &chosen);
    // Writes a character's chosen-spell list only over `readFrom`, the stored list
    // the new one was built from, so that another user's write in between is never lost.
    Result<ChosenWrite> replaceChosen(const QString &character, const QString &readFrom,
                                      const QString &chosen);
    // Applies `change` to a character's known spells and writes them as a chosen-spell
    // list, over `readFrom` (the stored list the caller's spells came from). When
    // someone else wrote the list meanwhile, it is read again and `change` applied to
    // that list instead. Gives the known spells as written, in the lists' order.
    Result<QList<SpellRef>> changeKnown(const QString &character, const QString &readFrom,
                                        const std::function<void(QList<SpellRef> &)> &change);
    // Number of spell records.
    Result<int> spellCount();
    // Whether a game or a character of that exact name exists.
    Result<bool> gameExists(const QString &game);
    Result<bool> characterExists(const QString &character);
    // Adds a character with no known spell.
    Result<void> addCharacter(const QString &name, const QString &game);
    // Adds a game: its placeholder spell "<vide>" with the given description.
    // Gives the placeholder's number.
    Result<int> addGame(const QString &name, const QString &placeholderRtf);
    // Renames a character (its record only).
    Result<void> renameCharacter(const QString &oldName, const QString &newName);
    // Renames a game in its spells and then in its characters: all or nothing.
    Result<void> renameGame(const QString &oldName, const QString &newName);
    // Deletes a game's spells and then its characters: all or nothing.
    Result<void> deleteGame(const QString &name);
    Result<void> deleteCharacter(const QString &name);
    Result<void> deleteSpell(int num);
    // One spell by number; nullopt when none carries it.
    Result<std::optional<Spell>> spell(int num);
    // Saves an existing spell under a game; fails when the number names no spell.
    Result<void> updateSpell(int num, const QString &game, const QString &name,
                             const QString &description);
    // Saves an existing spell only over `read`, its stored name and description as
    // the caller read them, so that another user's change in between is never lost.
    Result<SpellWrite> replaceSpell(int num, const QString &game, const QString &name,
                                    const QString &description, const Spell &read);
    // Adds a spell; gives the number the database gave it.
    Result<int> addSpell(const QString &game, const QString &name, const QString &description);
    // Adds a spell to a game that exists: fails, marked gone, when another program
    // renamed or deleted the game (the spell would bring it back alone).
    Result<int> addSpellToGame(const QString &game, const QString &name,
                               const QString &description);

    // The underlying connection, for benchmarks and tests that compare against it.
    QSqlDatabase database() const;

    // Seeing other programs' changes (catalogue_watch.h builds on these).
    bool isServer() const { return m_server; }
    // The file's change counter: it moves when another connection commits a change;
    // nullopt on a server or when it cannot be read.
    std::optional<qint64> dataVersion();
    // The channel on which a server announces each committed change (CatalogueChange::text).
    static QString changeChannel();
    // The change journal (catalogue_journal.cpp): whether this catalogue keeps one
    // (an earlier version's file opened read-only has none), its last row, and the
    // other programs' changes after a row, at most `limit` rows read.
    bool keepsJournal() const { return m_journal; }
    Result<qint64> journalEnd();
    Result<JournalRead> readJournal(qint64 after, int limit = 2000);
    // Whether changes leave journal rows: always, but for the benchmark that measures
    // what the journal costs (changes then leave none, as an earlier version's do).
    void setKeepsJournal(bool keep) { m_journal = keep && m_journalPresent; }
    // What this program writes its journal rows under, unique to it.
    QString writer() const;
    // Whether the server connection is known to be gone, found without a statement.
    bool connectionBroken() const;
    // Opens a lost server connection again now rather than at the next statement;
    // true when it is open.
    bool reconnect();
    // Runs after the server connection was opened again (subscriptions are per
    // connection and die with it). Never runs in the middle of a transaction.
    void setAfterReconnect(std::function<void()> hook) { m_afterReconnect = std::move(hook); }
    // The client library's parameters that name the server (for a check, made away
    // from the connection, that the server is back); empty for a file.
    QString serverParameters() const { return m_serverParameters; }
    // How long a statement may wait for a server that says nothing before it is given up.
    static constexpr std::chrono::milliseconds SilentServerLimit{10000};
    // Another limit, for a catalogue on a slower network (and for the tests).
    void setSilentServerLimit(std::chrono::milliseconds limit)
    {
        if (m_watchdog)
            m_watchdog->setLimit(limit);
    }

    // Whole-catalogue copy: reading every record, and writing records as they were.
    Result<void> readSpells(const std::function<bool(const SpellRecord &)> &visit) override;
    Result<void> readCharacters(const std::function<bool(const CharacterRecord &)> &visit) override;
    Result<int> highestNumberGiven() override;
    // Whether both tables are empty.
    Result<bool> isEmpty();
    // Adds a spell under the number it already has.
    Result<void> addNumberedSpell(const SpellRecord &spell);
    // Adds spells under their numbers, as one statement where the engine allows.
    Result<void> addNumberedSpells(const QList<SpellRecord> &spells);
    // Adds a character with its chosen-spell list.
    Result<void> addCharacterRecord(const CharacterRecord &character);
    // Spells added from now on are numbered after highest (and after every number given).
    Result<void> numberNewSpellsAfter(int highest);
    // Runs work in one transaction: all of it is written, or none when it fails.
    Result<void> inTransaction(const std::function<Result<void>()> &work);

    // Long work on this connection (a build of the search index, a copy, an import)
    // polls `stop` between its batches: once it is set, the work fails with
    // Failure::stopped and its transaction is rolled back, leaving the catalogue as
    // it was. nullptr: nothing stops it.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }
    // Whether the work under way was asked to stop, and the failure that says so.
    bool stopAsked() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    Failure stoppedFailure() const;

    // Search (store/search/). The spells whose name and description text hold
    // every word of `query`, each as the beginning of a word, without regard to
    // case, accents or the ligatures œ and æ: those whose name holds them all first,
    // then the others, each part in French order of names. Only the spells of
    // `game` unless it is empty; at most `limit`.
    Result<QList<SearchHit>> search(const QString &query, const QString &game = {},
                                    int limit = kMaxSearchHits);
    // Makes the search index whole: builds a missing one, rebuilds one that is
    // damaged or of another make, and mends the rows of spells changed without it.
    // A build runs as a change (after the before-change hook) and reports
    // progress(done, total). A catalogue whose index cannot be written is searched
    // without it: searchNotice() then says, in French, that searching is slower.
    // It fails only when the program has not given the store its RTF reader.
    // An index checked once and unchanged since but by writers that keep it (this
    // version's, which count their commits beside it and name what they changed in
    // the journal) is checked again only where the journal says spells changed; any
    // other write to the file since, an unreadable count or a trimmed journal, and
    // the whole index is checked. Asked to stop (setStopFlag), a build is rolled back.
    Result<void> prepareSearch(const std::function<void(int done, int total)> &progress = {});
    QString searchNotice() const { return m_searchNotice; }
    // What prepareSearch made of the index, to be told to another connection to the
    // same catalogue (the window's, when another thread prepared it).
    struct SearchState {
        bool verified = false;
        QString notice; // when not verified: why searching is slower
    };
    SearchState searchState() const;
    // The index is being prepared by another connection: until searchPrepared, a
    // search here reads the spells without it, and the index is never built here.
    void searchBeingPrepared();
    // The other connection's outcome. An index that could not be made whole (a build
    // stopped, a catalogue that cannot be written) is searched without until the
    // catalogue is opened again.
    void searchPrepared(const SearchState &state);

    // The text of a stored description without its RTF formatting, which the search
    // index is made of, from the description as the engine keeps it (UTF-8). The
    // store does not read RTF itself: the program gives it the codec's reader
    // (plainTextOfStoredRtf) once, before any catalogue keeps an index. Without it,
    // a catalogue with an index refuses changes of spells and searches (the index
    // would no longer match the spells).
    using DescriptionText = std::function<QString(QByteArrayView utf8)>;
    static void setDescriptionText(DescriptionText reader);

private:
    // The failure of what (e.g. "Le catalogue") on this catalogue, for a cause.
    Failure failure(const QString &what, const QString &cause) const;
    QString explain(const QSqlError &error);
    // Runs one statement on the connection: a statement that may run again and met
    // a lost server connection is run again once on a new one.
    Result<QSqlQuery> run(const Statement &statement);
    // Runs a change whose rows are never read: the query goes as soon as it ran.
    Result<void> runChange(const char *statement, QVariantList values = {});
    // The parts of opening: a server's database, a file checked before it is
    // opened, the file's connection, and the schema made or checked.
    Result<void> openServer(const QString &address, OpenMode mode);
    Result<void> checkFile(bool creating, bool &readOnly);
    Result<void> openFile(bool creating, bool readOnly);
    Result<void> openFileJournal(bool creating);
    // The connection for the next statement; a server connection that was lost is
    // opened again first, unless a transaction was under way on it.
    QSqlDatabase connection();
    bool mayRunAgain(const Statement &statement, const QSqlError &error);
    Result<int> newNumber(QSqlQuery &insert);
    Result<void> lockGames();
    Result<int> insertSpell(const char *statement, const QVariantList &values, const QString &game,
                            const QString &name, const QString &description);
    // The failure of a change whose game another program renamed or deleted.
    Failure goneGame(const QString &game) const;
    Failure goneCharacter(const QString &character) const;
    // Refuses a change on a read-only catalogue; otherwise runs the before-change hook.
    Result<void> mayChange();
    Result<void> readToTheEnd(const QSqlQuery &query);
    // Runs a change with its upkeep in one transaction (or in the one under way): on a
    // server its announcement (announce), sent with the commit and only then; on a
    // file with a search index, the index's rows. Otherwise it runs as it is.
    Result<void> atomically(const std::function<Result<void>()> &work);
    // Announces a change to the programs that share a server catalogue; nothing on a file.
    // Notes it for the change journal, written with the commit.
    Result<void> announce(CatalogueChange::What what, const QString &name,
                          const QString &renamedTo = QString(), int num = 0);
    // Makes the journal's table in a catalogue that has none, unless read-only.
    Result<void> openJournal();
    // Writes the journal's rows of the changes of the transaction under way, just
    // before its commit.
    Result<void> writeJournal();
    Result<void> appendJournalRow(const QVariantList &values);
    // A commit that failed: when its answer was lost with the connection, whether it
    // was done after all is read back from the journal before anything is said.
    Result<void> settleCommit(QSqlDatabase &db);
    // Whether this program's journal row of that count was committed, once the
    // server process of the lost connection (backend) is gone.
    Result<bool> journalRowWritten(qint64 written, int backend);
    // The watchdog of the server connection, while a statement runs (nullptr: a file).
    ServerWatchdog *watchdog() const { return m_watchdog.get(); }
    void connectionOpened();
    Result<bool> exists(const char *statement, const QString &key);

    // The search index, kept in the same transaction as each change of a spell
    // (store/search/search_index.cpp). Gives a file's new connection what the index
    // needs (its tokenizer).
    void indexConnectionOpened(const QSqlDatabase &db);
    // Whether it is there and must follow the changes.
    bool indexKept();
    struct IndexRowSource {
        int num;
        QString name;
        QString description;
    };
    Result<void> writeIndexRows(const QList<IndexRowSource> &spells);
    // On a file, a rank for a row between the rows ranked low and high, which have
    // none left between them: a few rows around them are numbered again.
    Result<qint64> renumberAround(qint64 low, qint64 high);
    // Makes the index anew from the spells, in the transaction under way.
    Result<void> fillSearchIndex(const std::function<void(int, int)> &progress);
    // A file's index made anew from its total spells, in bounded memory: the ranks
    // from the names alone, then the descriptions a window at a time in rank order.
    Result<void> fillFileSearchIndex(int total, const std::function<void(int, int)> &progress);
    // Removes the index's rows of what key names, by the statements given (a null
    // one is skipped).
    Result<void> unindex(const char *const (&statements)[3], const QVariant &key);
    Result<void> unindexSpell(int num);
    Result<void> unindexGame(const QString &game);
    Result<void> renameIndexedGame(const QString &oldName, const QString &newName);
    Result<void> buildSearchIndex(const std::function<void(int, int)> &progress);
    // Whether the index must be built anew rather than mended; only the spells of
    // `scope` when it is given (see SearchCheckMark).
    struct CheckScope {
        QList<int> nums;
        QStringList games;
    };
    // mended: set when rows were written again.
    Result<bool> repairSearchIndex(const CheckScope *scope, bool &mended);
    // What a file's index was last checked against (search_index.cpp): the file's
    // change counter and this version's count of commits when it was found whole,
    // and the journal's last row then.
    struct SearchCheckMark {
        quint32 counter = 0;
        qint64 commits = 0;
        qint64 journal = 0;
    };
    // The mark as the file is now: counter and commits now, the journal's end now
    // (nullopt: the file cannot say, or this is a server).
    std::optional<SearchCheckMark> searchCheckMarkNow();
    // The mark stored with the index (nullopt: none, or unreadable).
    std::optional<SearchCheckMark> storedSearchCheckMark();
    // The spells changed since the stored mark, when only this version's writers
    // wrote the file since; nullopt when the whole index must be checked.
    std::optional<CheckScope> changedSinceCheck(const SearchCheckMark &now);
    // Stores the mark of a check that began at `before`, unless a writer that keeps
    // no count wrote the file since (the next check then is whole).
    Result<void> markSearchChecked(const SearchCheckMark &before);
    // Marks an index being built as checked, in the build's transaction.
    Result<void> markBuiltSearchIndex();
    // Counts a commit of this version beside the index, in the transaction under way.
    Result<void> countIndexCommit();
    // The file's change counter, read by the engine from its header (nullopt: none).
    std::optional<quint32> fileChangeCounter();
    Result<QList<SearchHit>> scanSearch(const QStringList &words, const QString &game, int limit);

    QString m_connection;
    QString m_path;
    QString m_location;
    OpenMode m_openMode = OpenMode::ReadWrite;
    const std::atomic<bool> *m_stop = nullptr;
    const Dialect *m_dialect = nullptr;
    bool m_server = false;
    bool m_lost = false;
    bool m_inTransaction = false;
    bool m_readOnly = false;
    QString m_readOnlyReason;
    std::function<void()> m_beforeChange;
    std::function<void()> m_afterReconnect;
    std::unique_ptr<ServerWatchdog> m_watchdog;
    QString m_serverParameters;
    // The statement that reads the file's change counter, prepared once.
    std::unique_ptr<QSqlQuery> m_dataVersion;
    // The journal's row statement, prepared once a connection: written with every
    // change, it costs one round trip to a server.
    std::unique_ptr<QSqlQuery> m_journalAppend;
    // Elsewhere: another connection prepares it (searchBeingPrepared).
    enum class SearchIndex { Unknown, Absent, Kept, Verified, Unavailable, Elsewhere };
    SearchIndex m_searchIndex = SearchIndex::Unknown;
    // When an index that could not be checked or built is tried again.
    QDeadlineTimer m_searchRetry;
    static constexpr int SearchRetryMilliseconds = 30000;
    QString m_searchNotice;
    // The change journal: whether it is kept, this program's name and count of rows
    // in it, the changes of the transaction under way, and the count of the last
    // row written by the transaction being committed (0: none).
    bool m_journal = false;
    bool m_journalPresent = false;
    mutable QString m_writer;
    qint64 m_written = 0;
    qint64 m_journalWritten = 0;
    // The server's process of the connection (0: a file, or not known).
    int m_backend = 0;
    QList<CatalogueChange> m_pending;
};

} // namespace quorv

/*
 * Tests the catalogue store against either a file in a fresh temporary folder or, when
 * testing::onServer() is true, a fresh server database from testing::ServerDatabase. init builds
 * both for each test and cleanup drops them, so no test sees another's data; path() hands out the
 * server URL for the default name and a file path otherwise. Tests about the file's own bytes and
 * permissions are skipped on a server through FILE_ONLY. RawConnection opens a second SQLite
 * connection beside the Catalogue, to plant foreign schemas or hold a lock as another program
 * would. The rest checks ordering, number lookup, all-or-nothing changes and guarded, merged
 * writes of a character's chosen list.
 */
#include "../support/file_digest.h"
#include "../support/result_testing.h"
#include "store/catalogue.h"

#include "../support/pg_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorv;
using quorv::testing::fileDigest;

namespace
{

// Writes the given bytes as the whole file. A failed check here returns from this helper only, and
// the calling test goes on to its own checks.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate drops any earlier content, so the file ends up holding exactly these bytes.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Comparing the written count with the size catches a short write, which would leave a
    // different file than the row describes.
    QCOMPARE(f.write(bytes), bytes.size());
}

// Runs raw SQL on a file through a connection of its own (another program's view).
struct RawConnection {
    // QSqlDatabase keeps connections by name, so two RawConnections alive at once need different
    // names; that is what the second constructor argument is for.
    QString name;
    QSqlDatabase db;
    explicit RawConnection(const QString &path, const QString &connection = QStringLiteral("raw"))
        : name(connection)
    {
        // The QSQLITE driver creates the file if it does not exist, which is how the schema rows
        // get a database to run their SQL in. The result of open() is not checked here; a failure
        // shows up later as exec() returning false.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    // Runs a single statement on a fresh query and reports whether the engine accepted it.
    bool exec(const QString &text)
    {
        QSqlQuery q(db);
        return q.exec(text);
    }
    // The handle in db must be cleared before removeDatabase; otherwise the connection is still
    // referenced and Qt reports it as in use.
    ~RawConnection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

} // namespace

// For the behaviours of a catalogue file as a file (its bytes, its permissions).
#define FILE_ONLY()                                                                                \
    if (testing::onServer())                                                                       \
    QSKIP("a file's own behaviour")

// Each private slot is one QTest test. init and cleanup run around every test, and a slot ending
// in _data supplies rows to the slot of the same name.
class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests, so QStandardPaths resolves to test locations rather than the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    // Runs after every test, including failed ones, so each test starts with no server database
    // and no folder left from the one before.
    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    // Opening: creation, refusal of foreign files, and read-only or locked files.
    void firstStartCreatesAnEmptyCatalogue();
    void firstStartCreatesTheFolder();
    void defaultCatalogueLivesBesideAWritableProgram();
    void reopensWhatItWrote();
    void badFilesAreRefusedAndLeftAlone_data();
    void badFilesAreRefusedAndLeftAlone();
    void readOnlyFileReadsButRefusesWrites();
    void lockedFileRefusesWritesAndStaysIntact();

    // Reading and changing games, characters and spells through the catalogue's own calls.
    void gameListIsDistinctInFrenchOrder();
    void characterListInFrenchOrderWithGames();
    void spellsOfAGameInFrenchOrderWithNumbers();
    void emptyCatalogueListsNothing();
    void chosenListIsReadAndWritten();
    void setChosenOnMissingCharacterFails();
    void resolveSeeksPiecesAsNumbers_data();
    void resolveSeeksPiecesAsNumbers();
    void resolveLongListKeepsOrder();
    void spellNumbersAreNeverReused();
    void spellCountCountsPlaceholders();
    void existenceTests();
    void characterNamesAreUnique();
    void renameCharacterChangesItsRecordOnly();
    void renameGameChangesSpellsAndCharacters();
    void deleteGameRemovesSpellsAndCharacters();
    void deleteCharacterAndSpell();
    void spellIsReadUpdatedAndAdded();
    void updateOfMissingSpellFails();
    void emptySpellNameIsStoredAndListed();
    void descriptionEndingWithNul();
    void namesWithQuotesWorkEverywhere_data();
    void namesWithQuotesWorkEverywhere();
    void renameGameIsAllOrNothing();
    void deleteGameIsAllOrNothing();

    // Writes of a character's chosen list that are guarded against another window's change.
    void concurrentChangesOfKnownSpellsKeepEverySpell_data();
    void concurrentChangesOfKnownSpellsKeepEverySpell();
    void guardedWriteOfChosenList();
    void changeOfKnownSpellsOfMissingCharacterFails();

private:
    // The catalogue under test: a file in the test's folder, or, when the program
    // runs against a server, an empty database of the test's own.
    QString path(const QString &name = QStringLiteral("quorv.mdb")) const
    {
        // Only the default name is redirected to the server; any other name still gives a file in
        // the temporary folder.
        if (m_server && name == QLatin1String("quorv.mdb"))
            return m_server->url;
        return m_dir->filePath(name);
    }
    // Created for every test, on a server too, so path() with another name always has a folder to
    // point into.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Stays null unless the run is against a server, which is what path() tests.
    std::unique_ptr<testing::ServerDatabase> m_server;
};

void TestCatalogue::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The server database is made per test and its error text is shown if it could not be made.
    if (testing::onServer()) {
        m_server = std::make_unique<testing::ServerDatabase>();
        QVERIFY2(m_server->ok, qPrintable(m_server->error));
    }
}

void TestCatalogue::firstStartCreatesAnEmptyCatalogue()
{
    Catalogue c;
    // Nothing exists before open(). On a server the URL is not a file, so this check holds there
    // as well.
    QVERIFY(!QFile::exists(path()));
    QUORV_VERIFY_OK(c.open(path()));
    // On a server there is no file to look for, so only a file run checks that open() created one.
    QVERIFY(testing::onServer() || QFile::exists(path()));
    const Result<QStringList> games = c.games();
    const Result<QList<CharacterRef>> characters = c.characters();
    const Result<int> count = c.spellCount();
    // operator-> reaches the value inside each Result; ok() is then checked so that an empty list
    // cannot come from a failure.
    QVERIFY(games->isEmpty());
    QVERIFY(characters->isEmpty());
    QCOMPARE(count, 0);
    QVERIFY(games.ok() && characters.ok() && count.ok());
}

void TestCatalogue::firstStartCreatesTheFolder()
{
    FILE_ONLY();
    Catalogue c;
    // Neither a nor b exists yet, so open() must create the missing parent folders before it
    // creates the file.
    const QString nested = m_dir->filePath(QStringLiteral("a/b/quorv.mdb"));
    QUORV_VERIFY_OK(c.open(nested));
    QVERIFY(QFile::exists(nested));
}

void TestCatalogue::defaultCatalogueLivesBesideAWritableProgram()
{
    // The default catalogue is quorv.mdb in the directory of the running executable, here the test
    // binary's own folder.
    QCOMPARE(Catalogue::defaultPath(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorv.mdb")));
}

void TestCatalogue::reopensWhatItWrote()
{
    {
        // The inner scope destroys this Catalogue, closing it before the second one opens the same
        // path.
        Catalogue c;
        QVERIFY(c.open(path()));
        QVERIFY(c.addGame(QStringLiteral("DRAGONS"), QStringLiteral("{\\rtf1 x}")));
        QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    }
    Catalogue again;
    QUORV_VERIFY_OK(again.open(path()));
    QCOMPARE(again.games(), QStringList{"DRAGONS"});
    QCOMPARE(again.characters(), (QList<CharacterRef>{{"ARWEN", "DRAGONS"}}));
}

void TestCatalogue::badFilesAreRefusedAndLeftAlone_data()
{
    // A row either writes raw bytes or runs SQL to build another schema. cause is a fragment the
    // refusal message must contain.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("otherSchemaSql");
    QTest::addColumn<QString>("cause");

    QTest::newRow("empty file") << QByteArray() << QString() << "le fichier est vide";
    // sizeof minus one drops the literal's closing NUL; the (pointer, length) constructor keeps
    // every byte, including those past the text.
    static const char garbage[] = "\x01\x02garbage\xff\xfe not a database";
    QTest::newRow("garbage bytes") << QByteArray(garbage, sizeof garbage - 1) << QString()
                                   << "n'est pas une base de données SQLite";
    QTest::newRow("text file") << QByteArray("Liste de sorts\r\nBoule de feu\r\n") << QString()
                               << "n'est pas une base de données SQLite";
    // 2048 zero bytes with 15 characters of text replacing bytes 4 to 18, so the size stays 2048.
    QByteArray jet(2048, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QTest::newRow("Access file of the old engine") << jet << QString() << "Microsoft Access";
    // The bytes column is empty for this row: the SQL column builds the file instead.
    QTest::newRow("sqlite database of another schema")
        << QByteArray() << "CREATE TABLE Clients (Id INTEGER, Nom TEXT)"
        << "ce n'est pas un catalogue QUORV";
    // A table with the catalogue's table name but short of a column must be refused just like a
    // foreign schema.
    QTest::newRow("sqlite database missing a column")
        << QByteArray()
        << "CREATE TABLE Quorv (Num INTEGER, Jeu TEXT, Nom TEXT, Description TEXT);"
           "CREATE TABLE Personnages (Perso TEXT, Jeu TEXT)"
        << "ce n'est pas un catalogue QUORV";
    // The 16 bytes include the NUL at the end of the text; with 84 filler bytes the file is 100
    // bytes long.
    QByteArray truncated("SQLite format 3\0", 16);
    truncated += QByteArray(84, '\x7f');
    // Said in French: the engine's own words ("file is not a database") are not shown.
    QTest::newRow("damaged sqlite header")
        << truncated << QString()
        << "le fichier est endommagé ou n'est pas un catalogue (son en-tête n'est pas celui "
           "d'une base de données SQLite).";
}

void TestCatalogue::badFilesAreRefusedAndLeftAlone()
{
    FILE_ONLY();
    QFETCH(QByteArray, bytes);
    QFETCH(QString, otherSchemaSql);
    QFETCH(QString, cause);

    // An empty SQL column means the row's bytes are the file. Otherwise a raw connection creates
    // the database, and it is closed at the end of the else block, before the digest is taken.
    if (otherSchemaSql.isEmpty()) {
        writeFile(path(), bytes);
    } else {
        RawConnection raw(path());
        // The text is split on semicolons because each exec() runs one statement.
        for (const QString &statement : otherSchemaSql.split(QLatin1Char(';')))
            QVERIFY(raw.exec(statement));
    }
    // The digest and size taken before opening let the test prove that a refused open leaves the
    // file byte for byte as it was.
    const QByteArray before = fileDigest(path());
    const qint64 sizeBefore = QFileInfo(path()).size();

    Catalogue c;
    const Result<void> opened = c.open(path());
    QVERIFY(!opened);
    // A failed open must leave the catalogue closed, not half open on the refused file.
    QVERIFY(!c.isOpen());
    // Every refusal begins with the same sentence, naming the path between French quotation marks
    // with non-breaking spaces inside them.
    QVERIFY2(opened.message().startsWith(
                 QStringLiteral("Impossible d'ouvrir le catalogue «\u00A0%1\u00A0»").arg(path())),
             qPrintable(opened.message()));
    QVERIFY2(opened.message().contains(cause), qPrintable(opened.message()));
    QCOMPARE(QFileInfo(path()).size(), sizeBefore);
    QCOMPARE(fileDigest(path()), before);
    // No journal file may be left beside the refused file either.
    QVERIFY(!QFile::exists(path() + QStringLiteral("-journal")));
}

void TestCatalogue::readOnlyFileReadsButRefusesWrites()
{
    FILE_ONLY();
    {
        Catalogue c;
        QVERIFY(c.open(path()));
        QVERIFY(c.addGame(QStringLiteral("DRAGONS"), QStringLiteral("{\\rtf1 x}")));
    }
    // Read permission only, for owner, group and others.
    QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = fileDigest(path());

    Catalogue c;
    QUORV_VERIFY_OK(c.open(path()));
    QCOMPARE(c.games(), QStringList{"DRAGONS"});
    const Result<void> added = c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS"));
    // Reading works, but a write is refused, and the message says the file is read-only and names
    // its path.
    QVERIFY(!added);
    QVERIFY2(added.message().contains(QStringLiteral("lecture seule")), qPrintable(added.message()));
    QVERIFY(added.message().contains(path()));
    QVERIFY(!c.deleteGame(QStringLiteral("DRAGONS")));
    QCOMPARE(fileDigest(path()), before);
    // Gives the owner write permission back before cleanup removes the folder.
    QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
}

void TestCatalogue::lockedFileRefusesWritesAndStaysIntact()
{
    FILE_ONLY();
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addGame(QStringLiteral("DRAGONS"), QStringLiteral("{\\rtf1 x}")));
    const QByteArray before = fileDigest(path());

    // A second connection under its own name, so it does not clash with the default "raw".
    RawConnection other(path(), QStringLiteral("other-program"));
    // An exclusive transaction on the other connection holds the file's lock while the catalogue
    // tries to write.
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    const Result<void> renamed = c.renameGame(QStringLiteral("DRAGONS"), QStringLiteral("WYVERNES"));
    // The rename must fail with a message that the file is locked.
    QVERIFY(!renamed);
    QVERIFY2(renamed.message().contains(QStringLiteral("verrouillé")),
             qPrintable(renamed.message()));
    // Releasing the lock; the file and the listed games must then be exactly as before the refused
    // rename.
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));

    QCOMPARE(fileDigest(path()), before);
    QCOMPARE(c.games(), QStringList{"DRAGONS"});
}

void TestCatalogue::gameListIsDistinctInFrenchOrder()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    // fromUtf8 because the source literals hold accented letters. The repeated games must be
    // listed only once.
    for (const char *game : {"ZORRO", "ÉPOPÉE", "ARCANES", "ELFES", "ARCANES", "ÉPOPÉE"})
        QUORV_VERIFY_OK(c.addSpell(QString::fromUtf8(game), QStringLiteral("sort"),
                                   QStringLiteral("{\\rtf1 }")));
    // French order puts ÉPOPÉE between ELFES and ZORRO; plain code-point order would put it after
    // ZORRO, since É comes after Z.
    QCOMPARE(c.games(), (QStringList{"ARCANES", "ELFES", "ÉPOPÉE", "ZORRO"}));
}

void TestCatalogue::characterListInFrenchOrderWithGames()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addCharacter(QStringLiteral("ZED"), QStringLiteral("B")));
    QVERIFY(c.addCharacter(QStringLiteral("ÉLODIE"), QStringLiteral("A")));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("B")));
    QVERIFY(c.addCharacter(QStringLiteral("FARAMIR"), QStringLiteral("A")));
    // Sorted by the character's name alone, whatever their game: ÉLODIE ranks with the E names.
    QCOMPARE(c.characters(), (QList<CharacterRef>{
                                 {"ARWEN", "B"}, {"ÉLODIE", "A"}, {"FARAMIR", "A"}, {"ZED", "B"}}));
}

void TestCatalogue::spellsOfAGameInFrenchOrderWithNumbers()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    // Dereferencing a Result<int> gives the number the new spell was given.
    const int feu = *c.addSpell(QStringLiteral("G"), QStringLiteral("Boule de feu"),
                                QStringLiteral("{\\rtf1 }"));
    const int eclair =
        *c.addSpell(QStringLiteral("G"), QStringLiteral("Éclair"), QStringLiteral("{\\rtf1 }"));
    const int armure =
        *c.addSpell(QStringLiteral("G"), QStringLiteral("armure"), QStringLiteral("{\\rtf1 }"));
    QVERIFY(
        c.addSpell(QStringLiteral("OTHER"), QStringLiteral("Autre"), QStringLiteral("{\\rtf1 }")));
    const int feu2 = *c.addSpell(QStringLiteral("G"), QStringLiteral("Boule de feu"),
                                 QStringLiteral("{\\rtf1 }"));
    // Case and accents do not decide the order: armure comes before Boule and Éclair after it. The
    // two equal names are shown here in the order of their numbers.
    QCOMPARE(c.spellsOfGame(QStringLiteral("G")), (QList<SpellRef>{{armure, "armure"},
                                                                   {feu, "Boule de feu"},
                                                                   {feu2, "Boule de feu"},
                                                                   {eclair, "Éclair"}}));
    // An unknown game is not an error: an empty list with ok() set.
    const Result<QList<SpellRef>> none = c.spellsOfGame(QStringLiteral("NONE"));
    QVERIFY(none->isEmpty());
    QVERIFY(none.ok());
}

void TestCatalogue::emptyCatalogueListsNothing()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.spellsOfGame(QStringLiteral("X"))->isEmpty());
    // An unknown character gives nullopt, whereas a known character with nothing chosen gives an
    // empty string, as the next test shows.
    QCOMPARE(c.chosenOf(QStringLiteral("X")), std::nullopt);
    QVERIFY(c.resolve({"0001"})->isEmpty());
    // A missing spell is a successful lookup that holds no value, not a failure.
    QCOMPARE(c.spell(1)->has_value(), false);
}

void TestCatalogue::chosenListIsReadAndWritten()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("G")));
    QCOMPARE(c.chosenOf(QStringLiteral("ARWEN")), QString());
    // The list is stored as the given text, four-digit numbers each followed by a comma, and an
    // empty string clears it.
    QVERIFY(c.setChosen(QStringLiteral("ARWEN"), QStringLiteral("0007,0012,")));
    QCOMPARE(c.chosenOf(QStringLiteral("ARWEN")), QStringLiteral("0007,0012,"));
    QVERIFY(c.setChosen(QStringLiteral("ARWEN"), QString()));
    QCOMPARE(c.chosenOf(QStringLiteral("ARWEN")), QString());
}

void TestCatalogue::setChosenOnMissingCharacterFails()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    // Setting the list of a character that is not stored fails, with the name between quotation
    // marks in the message.
    const Result<void> set = c.setChosen(QStringLiteral("PERSONNE"), QStringLiteral("0001,"));
    QVERIFY(!set);
    QVERIFY2(set.message().contains(QStringLiteral("«\u00A0PERSONNE\u00A0» n'y est plus")),
             qPrintable(set.message()));
}

void TestCatalogue::resolveSeeksPiecesAsNumbers_data()
{
    // Each piece is a text read as a spell number; found lists the numbers returned, in the order
    // given.
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QList<int>>("found");

    QTest::newRow("zero-padded text finds the number") << QStringList{"0002"} << QList<int>{2};
    QTest::newRow("plain digits") << QStringList{"3"} << QList<int>{3};
    QTest::newRow("order of the pieces kept")
        << QStringList{"0003", "0001", "0002"} << QList<int>{3, 1, 2};
    QTest::newRow("number no spell carries is skipped")
        << QStringList{"0001", "0099", "0003"} << QList<int>{1, 3};
    // Hex, a sign, a leading space and the empty text are all refused rather than read loosely.
    QTest::newRow("not a number finds nothing")
        << QStringList{"abc", "0x02", "-1", " 2", ""} << QList<int>{};
    QTest::newRow("number beyond 32 bits finds nothing")
        << QStringList{"99999999999"} << QList<int>{};
    QTest::newRow("no pieces") << QStringList{} << QList<int>{};
}

void TestCatalogue::resolveSeeksPiecesAsNumbers()
{
    QFETCH(QStringList, pieces);
    QFETCH(QList<int>, found);
    Catalogue c;
    QVERIFY(c.open(path()));
    // In an empty catalogue these get the numbers 1, 2 and 3, which both the rows and the check
    // below rely on.
    for (const char *name : {"Un", "Deux", "Trois"})
        QVERIFY(c.addSpell(QStringLiteral("G"), QString::fromLatin1(name),
                           QStringLiteral("{\\rtf1 }")));
    QList<int> numbers;
    for (const SpellRef &s : *c.resolve(pieces))
        numbers.append(s.num);
    QCOMPARE(numbers, found);
    const QList<SpellRef> all = *c.resolve({"0001", "0002", "0003"});
    QCOMPARE(all, (QList<SpellRef>{{1, "Un"}, {2, "Deux"}, {3, "Trois"}}));
}

void TestCatalogue::resolveLongListKeepsOrder()
{
    // More pieces than one statement takes at a time.
    Catalogue c;
    QVERIFY(c.open(path()));
    // All 1300 additions run in one transaction; the first failure is returned and ends it.
    QVERIFY(c.inTransaction([&]() -> Result<void> {
        for (int i = 0; i < 1300; ++i)
            if (Result<int> added = c.addSpell(QStringLiteral("G"), QStringLiteral("s%1").arg(i),
                                               QStringLiteral("{\\rtf1 }"));
                !added)
                return added.failure();
        return {};
    }));
    QStringList pieces;
    QList<int> expected;
    // Counts down from 1300 and leaves out multiples of 7, giving 1300 − 185 = 1115 pieces in
    // falling order; 12 becomes "0012" and 1300 stays "1300".
    for (int n = 1300; n >= 1; n -= 1) {
        if (n % 7 == 0)
            continue;
        pieces.append(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')));
        expected.append(n);
    }
    // "5000" names no spell; put in the middle of the long list, it must be skipped without
    // upsetting the order around it.
    pieces.insert(600, QStringLiteral("5000"));
    QList<int> got;
    for (const SpellRef &s : *c.resolve(pieces))
        got.append(s.num);
    QCOMPARE(got, expected);
}

void TestCatalogue::spellNumbersAreNeverReused()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    const int first =
        *c.addSpell(QStringLiteral("G"), QStringLiteral("a"), QStringLiteral("{\\rtf1 }"));
    const int second =
        *c.addSpell(QStringLiteral("G"), QStringLiteral("b"), QStringLiteral("{\\rtf1 }"));
    QVERIFY(c.deleteSpell(second));
    const int third =
        *c.addSpell(QStringLiteral("G"), QStringLiteral("c"), QStringLiteral("{\\rtf1 }"));
    // After 2 is deleted, the next spell gets a higher number, not the freed one.
    QVERIFY(third > second);
    QVERIFY(second > first);
    QCOMPARE(c.spell(second)->has_value(), false);
}

void TestCatalogue::spellCountCountsPlaceholders()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    // Adding a game also adds one placeholder spell, so a single real spell gives a count of 2.
    QVERIFY(c.addGame(QStringLiteral("A"), QStringLiteral("{\\rtf1 <vide>}")));
    QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("{\\rtf1 }")));
    QCOMPARE(c.spellCount(), 2);
    const QList<SpellRef> spells = *c.spellsOfGame(QStringLiteral("A"));
    QCOMPARE(spells.size(), 2);
    // The placeholder's listed name is the text inside this RTF.
    QCOMPARE(spells.at(0).name, QStringLiteral("<vide>"));
    QCOMPARE(c.spell(spells.at(0).num).value()->description, QStringLiteral("{\\rtf1 <vide>}"));
}

void TestCatalogue::existenceTests()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addGame(QStringLiteral("DRAGONS"), QStringLiteral("{\\rtf1 }")));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    QCOMPARE(c.gameExists(QStringLiteral("DRAGONS")), true);
    // Matching is exact: a different case or a trailing space is another game.
    QCOMPARE(c.gameExists(QStringLiteral("dragons")), false);
    QCOMPARE(c.gameExists(QStringLiteral("DRAGONS ")), false);
    QCOMPARE(c.characterExists(QStringLiteral("ARWEN")), true);
    QCOMPARE(c.characterExists(QStringLiteral("BOROMIR")), false);
}

void TestCatalogue::characterNamesAreUnique()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("A")));
    QVERIFY(c.addCharacter(QStringLiteral("BOROMIR"), QStringLiteral("B")));
    const Result<void> twice = c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("B"));
    QVERIFY(!twice);
    // A duplicate name is refused with a message about the catalogue, and a rename onto a taken
    // name is refused too.
    QVERIFY(twice.message().startsWith(QStringLiteral("Le catalogue «\u00A0")));
    QVERIFY(!c.renameCharacter(QStringLiteral("BOROMIR"), QStringLiteral("ARWEN")));
    QCOMPARE(c.characters()->size(), 2);
}

void TestCatalogue::renameCharacterChangesItsRecordOnly()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("A")));
    QVERIFY(c.setChosen(QStringLiteral("ARWEN"), QStringLiteral("0001,")));
    QVERIFY(c.addCharacter(QStringLiteral("BOROMIR"), QStringLiteral("A")));
    QVERIFY(c.renameCharacter(QStringLiteral("ARWEN"), QStringLiteral("UNDOMIEL")));
    QCOMPARE(c.characters(), (QList<CharacterRef>{{"BOROMIR", "A"}, {"UNDOMIEL", "A"}}));
    // The chosen list follows the character through the rename.
    QCOMPARE(c.chosenOf(QStringLiteral("UNDOMIEL")), QStringLiteral("0001,"));
}

void TestCatalogue::renameGameChangesSpellsAndCharacters()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("{\\rtf1 }")));
    QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("{\\rtf1 }")));
    QVERIFY(c.addSpell(QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("{\\rtf1 }")));
    QVERIFY(c.addCharacter(QStringLiteral("P1"), QStringLiteral("A")));
    QVERIFY(c.addCharacter(QStringLiteral("P2"), QStringLiteral("B")));
    // Both spells of A and the character P1 move to C; game B is untouched.
    QVERIFY(c.renameGame(QStringLiteral("A"), QStringLiteral("C")));
    QCOMPARE(c.games(), (QStringList{"B", "C"}));
    QCOMPARE(c.spellsOfGame(QStringLiteral("C"))->size(), 2);
    QCOMPARE(c.characters(), (QList<CharacterRef>{{"P1", "C"}, {"P2", "B"}}));
}

void TestCatalogue::deleteGameRemovesSpellsAndCharacters()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("{\\rtf1 }")));
    QVERIFY(c.addSpell(QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("{\\rtf1 }")));
    QVERIFY(c.addCharacter(QStringLiteral("P1"), QStringLiteral("A")));
    QVERIFY(c.addCharacter(QStringLiteral("P2"), QStringLiteral("B")));
    // Only A's spell and character go: one spell and P2 remain.
    QVERIFY(c.deleteGame(QStringLiteral("A")));
    QCOMPARE(c.games(), QStringList{"B"});
    QCOMPARE(c.characters(), (QList<CharacterRef>{{"P2", "B"}}));
    QCOMPARE(c.spellCount(), 1);
}

void TestCatalogue::deleteCharacterAndSpell()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    const int only =
        *c.addSpell(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("{\\rtf1 }"));
    QVERIFY(c.addCharacter(QStringLiteral("P1"), QStringLiteral("A")));
    // A chosen list does not keep its character from being deleted.
    QVERIFY(c.setChosen(QStringLiteral("P1"), QStringLiteral("0001,")));
    QVERIFY(c.deleteCharacter(QStringLiteral("P1")));
    QVERIFY(c.characters()->isEmpty());
    QVERIFY(c.deleteSpell(only));
    // The game disappears with its last spell.
    QVERIFY(c.games()->isEmpty());
}

void TestCatalogue::spellIsReadUpdatedAndAdded()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    // Carriage returns, line feeds and the escaped byte must come back exactly as stored.
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252 \\'e9clair\\par\r\n}\r\n");
    const int num = *c.addSpell(QStringLiteral("A"), QStringLiteral("Éclair"), rtf);
    const std::optional<Spell> s = *c.spell(num);
    QVERIFY(s);
    QCOMPARE(s->num, num);
    QCOMPARE(s->game, QStringLiteral("A"));
    QCOMPARE(s->name, QStringLiteral("Éclair"));
    QCOMPARE(s->description, rtf);
    QVERIFY(c.updateSpell(num, QStringLiteral("B"), QStringLiteral("Foudre"),
                          QStringLiteral("{\\rtf1 f}")));
    QCOMPARE(c.spell(num).value()->game, QStringLiteral("B"));
    QCOMPARE(c.spell(num).value()->name, QStringLiteral("Foudre"));
    QCOMPARE(c.spell(num).value()->description, QStringLiteral("{\\rtf1 f}"));
}

void TestCatalogue::updateOfMissingSpellFails()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    // Updating number 42 in an empty catalogue must fail, and no spell may be created instead.
    const Result<void> updated =
        c.updateSpell(42, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("{\\rtf1 }"));
    QVERIFY(!updated);
    QVERIFY(updated.message().contains(QStringLiteral("le sort numéro 42 n'y est plus")));
    QCOMPARE(c.spellCount(), 0);
}

void TestCatalogue::emptySpellNameIsStoredAndListed()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    // A null name is accepted and listed as a null name.
    const Result<int> num = c.addSpell(QStringLiteral("A"), QString(), QStringLiteral("{\\rtf1 }"));
    QVERIFY2(num, qPrintable(failureOf(num)));
    QCOMPARE(c.spellsOfGame(QStringLiteral("A")), (QList<SpellRef>{{*num, QString()}}));
}

void TestCatalogue::descriptionEndingWithNul()
{
    // The old program's descriptions end with a NUL character. The file keeps it;
    // a server's texts cannot hold one, so it is left out there (RTF ignores it).
    Catalogue c;
    QVERIFY(c.open(path()));
    // A single NUL appended at the end of the description.
    const QString rtf = QStringLiteral("{\\rtf1 \\'e9t\\'e9}") + QChar(0);
    const Result<int> num = c.addSpell(QStringLiteral("A"), QStringLiteral("Été"), rtf);
    QVERIFY2(num, qPrintable(failureOf(num)));
    // chopped(1) removes that last NUL for the server, where it is not kept.
    QCOMPARE(c.spell(*num).value()->description, testing::onServer() ? rtf.chopped(1) : rtf);
    QVERIFY(c.updateSpell(*num, QStringLiteral("A"), QStringLiteral("Été"), rtf + rtf));
    // rtf + rtf holds two NULs, one in the middle and one at the end: the file keeps both, the
    // server neither.
    QCOMPARE(c.spell(*num).value()->description.count(QChar(0)), testing::onServer() ? 0 : 2);
}

void TestCatalogue::namesWithQuotesWorkEverywhere_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("character");
    QTest::newRow("apostrophes") << "L'ÉPÉE D'ARGENT"
                                 << "D'ARTAGNAN";
    QTest::newRow("doubled quotes") << "A''B"
                                    << "''";
    // Text shaped like SQL must be stored as plain text.
    QTest::newRow("statement-like text") << "X'; DROP TABLE QUORV;--"
                                         << "' OR '1'='1";
    QTest::newRow("double quotes and percent") << "\"JEU\" 100%"
                                               << "_%\\";
}

void TestCatalogue::namesWithQuotesWorkEverywhere()
{
    QFETCH(QString, game);
    QFETCH(QString, character);
    Catalogue c;
    QVERIFY(c.open(path()));
    // A witness character and spell in another game, to show at the end that nothing outside the
    // tested names was touched.
    QVERIFY(c.addCharacter(QStringLiteral("TEMOIN"), QStringLiteral("AUTRE")));
    QVERIFY(
        c.addSpell(QStringLiteral("AUTRE"), QStringLiteral("témoin"), QStringLiteral("{\\rtf1 }")));

    // The new game's only spell is its placeholder. With the witness as spell 1, the placeholder
    // is 2, so the list below becomes "0002,".
    QVERIFY(c.addGame(game, QStringLiteral("{\\rtf1 <vide>}")));
    QCOMPARE(c.gameExists(game), true);
    QVERIFY(c.addCharacter(character, game));
    QCOMPARE(c.characterExists(character), true);
    const QList<SpellRef> spells = *c.spellsOfGame(game);
    QCOMPARE(spells.size(), 1);
    QVERIFY(c.setChosen(character,
                        QStringLiteral("%1,").arg(spells.at(0).num, 4, 10, QLatin1Char('0'))));
    // chopped(1) drops the closing comma: "0002" must resolve to exactly the game's one spell.
    QCOMPARE(c.resolve({c.chosenOf(character).value()->chopped(1)}), spells);

    // One more apostrophe on each name, so the renames also carry quotes.
    const QString renamedGame = game + QStringLiteral("'");
    const QString renamedCharacter = character + QStringLiteral("'");
    QVERIFY(c.renameGame(game, renamedGame));
    QVERIFY(c.renameCharacter(character, renamedCharacter));
    QCOMPARE(c.characters()->size(), 2);
    QVERIFY(c.characters()->contains(CharacterRef{renamedCharacter, renamedGame}));
    QVERIFY(c.deleteCharacter(renamedCharacter));
    QVERIFY(c.deleteGame(renamedGame));
    // Nothing else was touched.
    QCOMPARE(c.games(), QStringList{"AUTRE"});
    QCOMPARE(c.characters(), (QList<CharacterRef>{{"TEMOIN", "AUTRE"}}));
}

void TestCatalogue::renameGameIsAllOrNothing()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("{\\rtf1 }")));
    QVERIFY(c.addCharacter(QStringLiteral("P1"), QStringLiteral("A")));
    // The characters' half is refused by the engine, after the spells' half ran.
    QVERIFY(testing::refuseChanges(c.database(), QStringLiteral("Personnages"),
                                   QStringLiteral("UPDATE")));
    const Result<void> renamed = c.renameGame(QStringLiteral("A"), QStringLiteral("B"));
    QVERIFY(!renamed);
    QVERIFY2(renamed.message().contains(QStringLiteral("refusé par le test")),
             qPrintable(renamed.message()));
    // Nothing of the rename is kept: the spell is still in A and P1 is still in A.
    QCOMPARE(c.games(), QStringList{"A"});
    QCOMPARE(c.spellsOfGame(QStringLiteral("A"))->size(), 1);
    QCOMPARE(c.characters(), (QList<CharacterRef>{{"P1", "A"}}));
}

void TestCatalogue::deleteGameIsAllOrNothing()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("{\\rtf1 }")));
    QVERIFY(c.addCharacter(QStringLiteral("P1"), QStringLiteral("A")));
    // Deletions from the characters' table are refused, so the game, its spell and its character
    // must all stay.
    QVERIFY(testing::refuseChanges(c.database(), QStringLiteral("Personnages"),
                                   QStringLiteral("DELETE")));
    QVERIFY(!c.deleteGame(QStringLiteral("A")));
    QCOMPARE(c.games(), QStringList{"A"});
    QCOMPARE(c.spellCount(), 1);
    QCOMPARE(c.characters()->size(), 1);
}

void TestCatalogue::concurrentChangesOfKnownSpellsKeepEverySpell_data()
{
    // Two players change the same character's spells, each from what their window
    // read before the other one wrote.
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<int>("firstAdds"); // 0: the first one removes `firstRemoves`
    QTest::addColumn<int>("firstRemoves");
    QTest::addColumn<int>("secondAdds");
    QTest::addColumn<int>("secondRemoves");
    QTest::addColumn<QList<int>>("expected");

    // Example, row "one adds, the other removes": stored {1,3}; the first adds 2, giving {1,2,3};
    // the second, from its stale read of {1,3}, removes 3, and the result {1,2} keeps the first
    // one's addition.
    QTest::newRow("both add a spell") << QList<int>{} << 1 << 0 << 2 << 0 << QList<int>{1, 2};
    QTest::newRow("both add to a list") << QList<int>{3} << 1 << 0 << 2 << 0 << QList<int>{1, 2, 3};
    QTest::newRow("one adds, the other removes")
        << QList<int>{1, 3} << 2 << 0 << 0 << 3 << QList<int>{1, 2};
    QTest::newRow("both remove") << QList<int>{1, 2, 3} << 0 << 1 << 0 << 3 << QList<int>{2};
    QTest::newRow("both add the same spell") << QList<int>{} << 2 << 0 << 2 << 0 << QList<int>{2};
    QTest::newRow("both remove the same spell")
        << QList<int>{1, 2} << 0 << 2 << 0 << 2 << QList<int>{1};
}

void TestCatalogue::concurrentChangesOfKnownSpellsKeepEverySpell()
{
    QFETCH(QList<int>, stored);
    QFETCH(int, firstAdds);
    QFETCH(int, firstRemoves);
    QFETCH(int, secondAdds);
    QFETCH(int, secondRemoves);
    QFETCH(QList<int>, expected);

    Catalogue first;
    QUORV_VERIFY_OK(first.open(path()));
    // Names in the order of the numbers: the list's order is then the numbers' order.
    for (const char *name : {"Armure", "Boule de feu", "Charme"})
        QVERIFY(first.addSpell(QStringLiteral("G"), QString::fromLatin1(name),
                               QStringLiteral("{\\rtf1 }")));
    QVERIFY(first.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("G")));
    QString initial;
    // For example, {1,3} becomes "0001,0003,".
    for (const int n : stored)
        initial += QStringLiteral("%1,").arg(n, 4, 10, QLatin1Char('0'));
    QVERIFY(first.setChosen(QStringLiteral("ARWEN"), initial));

    Catalogue second;
    QUORV_VERIFY_OK(second.open(path()));
    // Both windows read the list before either writes.
    const QString readByFirst = **first.chosenOf(QStringLiteral("ARWEN"));
    const QString readBySecond = **second.chosenOf(QStringLiteral("ARWEN"));
    QCOMPARE(readBySecond, readByFirst);

    // Builds the edit one window makes to its known list. A non-zero add puts that spell in if it
    // is absent, looking up its name, and otherwise the remove number is taken out.
    auto changeOf = [&](int adds, int removes, Catalogue &c) {
        return [adds, removes, &c](QList<SpellRef> &known) {
            if (adds) {
                bool present = false;
                for (const SpellRef &s : known)
                    present = present || s.num == adds;
                if (!present)
                    known.append({adds, c.spell(adds).value()->name});
            } else {
                known.removeIf([removes](const SpellRef &s) { return s.num == removes; });
            }
        };
    };
    // Each window passes the text it read. The second passes a text that is already stale, yet its
    // edit must be applied on top of the first one's.
    const auto afterFirst = first.changeKnown(QStringLiteral("ARWEN"), readByFirst,
                                              changeOf(firstAdds, firstRemoves, first));
    QVERIFY2(afterFirst, qPrintable(failureOf(afterFirst)));
    const auto afterSecond = second.changeKnown(QStringLiteral("ARWEN"), readBySecond,
                                                changeOf(secondAdds, secondRemoves, second));
    QVERIFY2(afterSecond, qPrintable(failureOf(afterSecond)));

    QString wanted;
    QList<int> shown;
    for (const int n : expected)
        wanted += QStringLiteral("%1,").arg(n, 4, 10, QLatin1Char('0'));
    for (const SpellRef &s : *afterSecond)
        shown.append(s.num);
    // The stored text equals the expected numbers in the same four-digit form with commas.
    QCOMPARE(**first.chosenOf(QStringLiteral("ARWEN")), wanted);
    // The second window shows what it wrote: the other player's change too.
    QCOMPARE(shown, expected);
}

void TestCatalogue::guardedWriteOfChosenList()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("G")));
    // Arguments are the character, the list the caller read, and the new list; the write happens
    // only if the stored list still equals the one read.
    QCOMPARE(c.replaceChosen(QStringLiteral("ARWEN"), QString(), QStringLiteral("0001,")),
             ChosenWrite::Written);
    // Built from a list that is no longer the stored one: nothing is written.
    QCOMPARE(c.replaceChosen(QStringLiteral("ARWEN"), QString(), QStringLiteral("0002,")),
             ChosenWrite::Changed);
    QCOMPARE(c.chosenOf(QStringLiteral("ARWEN")), QStringLiteral("0001,"));
    // Writing the same text over itself is a write.
    QCOMPARE(
        c.replaceChosen(QStringLiteral("ARWEN"), QStringLiteral("0001,"), QStringLiteral("0001,")),
        ChosenWrite::Written);
    QCOMPARE(c.replaceChosen(QStringLiteral("ARWEN"), QStringLiteral("0001,"), QString()),
             ChosenWrite::Written);
    QCOMPARE(c.chosenOf(QStringLiteral("ARWEN")), QString());
    // A missing character is a failure, not a Changed result.
    const Result<ChosenWrite> missing =
        c.replaceChosen(QStringLiteral("PERSONNE"), QString(), QStringLiteral("0001,"));
    QVERIFY(!missing);
    QVERIFY2(missing.message().contains(QStringLiteral("«\u00A0PERSONNE\u00A0» n'y est plus")),
             qPrintable(missing.message()));
}

void TestCatalogue::changeOfKnownSpellsOfMissingCharacterFails()
{
    Catalogue c;
    QVERIFY(c.open(path()));
    const int num = *c.addSpell(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("{}"));
    // The edit adds a spell, but with no such character the call must fail and nothing may be
    // stored.
    const Result<QList<SpellRef>> changed =
        c.changeKnown(QStringLiteral("PERSONNE"), QString(),
                      [num](QList<SpellRef> &known) { known.append({num, "x"}); });
    QVERIFY(!changed);
    QVERIFY2(changed.message().contains(QStringLiteral("«\u00A0PERSONNE\u00A0» n'y est plus")),
             qPrintable(changed.message()));
}

// Supplies main with a non-GUI application object. The included moc file is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"

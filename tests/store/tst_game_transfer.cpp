/*
 * Tests moving one game between catalogues. exportGame writes a game, with its characters or not,
 * to a file that is itself a catalogue. openGameSource opens such a file, a whole catalogue or an
 * Access file, and importGame brings one named game from it into a CatalogueFixture's catalogue,
 * adding, replacing, skipping or numbering spells that clash. Helpers read a catalogue back as
 * comparable lines, and write SQLite files from raw statements, even rewriting a page by hand, to
 * make files no catalogue would. Where a refusal is expected, the tests compare a dump taken
 * before and after, and the source file's digest, to show that neither changed.
 */
#include "../support/catalogue_fixture.h"
#include "../support/file_digest.h"
#include "../support/jet3_fixture.h"
#include "../support/result_testing.h"
#include "store/catalogue.h"
#include "store/chosen_list.h"
#include "store/quoting.h"
#include "store/sharing/game_file.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets QTest data columns hold OnExistingSpell values, as conflicts_data and
// mergeWithNamesRepeated_data need.
Q_DECLARE_METATYPE(quorv::OnExistingSpell)

using namespace quorv;
using quorv::testing::CatalogueFixture;
using quorv::testing::fileDigest;

namespace
{

// Wraps text in the smallest RTF document these tests use. textOf reads back what lies between
// "\f0 " and "\par", so rtf("A") comes back as "A".
QString rtf(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 %1\\par\r\n}").arg(text);
}

// Reads a fixture from the rich-text test data, one char per byte. An unreadable file gives an
// empty string, which exportThenImportKeepsEverything checks for Soins before going on.
QString fixtureRtf(const char *name)
{
    QFile f(QStringLiteral(QUORV_TEST_DATA "/../richtext/fixtures/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

// Every spell of a game as "name = description", in the lists' order.
QStringList spellsOf(Catalogue &c, const QString &game)
{
    QStringList lines;
    // The valueOr fallbacks turn any failed read into an empty list or an empty description, so a
    // failure shows up as a mismatch in QCOMPARE and not as a crash.
    for (const SpellRef &s : c.spellsOfGame(game).valueOr({}))
        lines << s.name + QStringLiteral(" = ") +
                     c.spell(s.num).valueOr(std::nullopt).value_or(Spell{}).description;
    return lines;
}

// The names of the spells a character knows, in the lists' order.
QStringList knownBy(Catalogue &c, const QString &character)
{
    // A character that is not found gives the single sentinel line below, which the conflicts rows
    // expect where no ALDO (2) should exist.
    const std::optional<QString> chosen = c.chosenOf(character).valueOr(std::nullopt);
    if (!chosen)
        return {QStringLiteral("<pas de personnage>")};
    // The stored text such as "0007,0012," is cut on commas and resolved to spells, then
    // sortByName orders them so comparisons do not depend on the list's order.
    QList<SpellRef> known = c.resolve(bQuorv::Decouper(*chosen, QStringLiteral(","))).valueOr({});
    sortByName(known);
    QStringList names;
    for (const SpellRef &s : known)
        names << s.name;
    return names;
}

// Every record of a catalogue as readable lines, to show it did not change.
QStringList dump(Catalogue &c)
{
    QStringList lines;
    (void)c.readSpells([&](const SpellRecord &s) {
        lines << QStringLiteral("sort %1 [%2] [%3] [%4]")
                     .arg(s.num)
                     .arg(s.game, s.name, s.description);
        return true;
    });
    (void)c.readCharacters([&](const CharacterRecord &ch) {
        lines << QStringLiteral("perso [%1] [%2] [%3]").arg(ch.name, ch.game, ch.chosen);
        return true;
    });
    return lines;
}

Result<ImportReport> importFile(const QString &file, Catalogue &to, const ImportChoice &choice)
{
    // Only a source that opened reaches importGame. A failure to open is passed on as it is.
    const Result<std::unique_ptr<GameSource>> source = openGameSource(file);
    if (!source)
        return source.failure();
    return importGame(**source, to, choice);
}

// A SQLite file written by the test's own statements, as a foreign program could.
bool writeSqlite(const QString &path, const QStringList &statements)
{
    // The connection lives in its own block so its handle is gone before removeDatabase, as Qt
    // needs to drop a connection. Because the name "hostile" is fixed, two calls must not overlap.
    bool ok = true;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &statement : statements) {
            QSqlQuery q(db);
            // Once a statement fails, ok stays false and the remaining statements are skipped. A
            // failed open skips them all.
            if (ok && !q.exec(statement)) {
                qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile"));
    return ok;
}

// The page size is fixed at 4096 because announceHugeDescription and damagedFilesAreSaidDamaged
// reckon page offsets with that number. Entry 2, the Personnages table, is reused by tests that
// declare their own Quorv table.
const QStringList kQuorvSchema{
    QStringLiteral("PRAGMA page_size = 4096"),
    QStringLiteral("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY AUTOINCREMENT, Jeu TEXT NOT NULL "
                   "DEFAULT '', Nom TEXT NOT NULL DEFAULT '', Description TEXT NOT NULL "
                   "DEFAULT '')"),
    QStringLiteral("CREATE TABLE Personnages (Perso TEXT NOT NULL, Jeu TEXT NOT NULL DEFAULT "
                   "'', Choisis TEXT NOT NULL DEFAULT '')"),
};

// Builds the bytes from the low end by prepending: 300 is 2·128 + 44, so it is written as 0x82
// then 0x2C, and 0 gives one zero byte.
void putVarint(QByteArray &out, quint64 v)
{
    // SQLite's varint: big-endian groups of 7 bits, the high bit says "more follows".
    QByteArray bytes;
    bytes.prepend(char(v & 0x7f));
    v >>= 7;
    while (v) {
        bytes.prepend(char(0x80 | (v & 0x7f)));
        v >>= 7;
    }
    out += bytes;
}

// Reads at most nine bytes, seven bits from each, and leaves at just past the last byte read, so
// two calls in a row read a cell's payload size and then its row id.
quint64 getVarint(const QByteArray &in, qsizetype &at)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        const auto b = quint8(in.at(at++));
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
            break;
    }
    return v;
}

// Rewrites the record of spell `rowid` (in the root page of Quorv, a leaf) so that
// its description announces a text of a gigabyte, spread over overflow pages the
// file does not have.
bool announceHugeDescription(const QString &path, qint64 rowid)
{
    // Asks SQLite itself for the root page of the Quorv table, in a block closed before the
    // connection is removed. root stays 0 if the table is absent.
    int root = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Quorv'")) &&
                q.next())
                root = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    QFile f(path);
    // Page 1 begins with the 100-byte file header, so the offsets below only hold for root pages
    // from 2 on. A root of 0, meaning the table was not found, is refused as well.
    if (root < 2 || !f.open(QIODevice::ReadWrite))
        return false;
    QByteArray file = f.readAll();
    constexpr int pageSize = 4096;
    // Pages are numbered from 1, so root page 2 starts at byte 4096.
    const qsizetype page = qsizetype(root - 1) * pageSize;
    // 0x0D is SQLite's type byte for a table leaf page, the only kind of page whose cells hold the
    // records rewritten below.
    if (file.size() < page + pageSize || quint8(file.at(page)) != 0x0D)
        return false;
    auto u16 = [&](qsizetype at) {
        return int(quint8(file.at(at)) << 8 | quint8(file.at(at + 1)));
    };
    auto setU16 = [&](qsizetype at, int v) {
        file[at] = char(v >> 8);
        file[at + 1] = char(v & 0xff);
    };
    // In a leaf page header, bytes 3–4 count the cells, bytes 5–6 give where cell content starts,
    // and the array of cell pointers follows from byte 8.
    const int cells = u16(page + 3);
    for (int i = 0; i < cells; ++i) {
        // Each pointer is a two-byte offset of a cell from the page start. A table leaf cell
        // begins with its payload size and then its row id.
        qsizetype at = page + u16(page + 8 + 2 * i);
        getVarint(file, at); // payload size
        if (qint64(getVarint(file, at)) != rowid)
            continue;
        // The new record keeps the game ADD and the name Demesure, and declares a description of
        // 2^30 bytes.
        const QByteArray game = "ADD", name = "Demesure";
        const quint64 huge = quint64(1) << 30;
        QByteArray header;
        // Serial type 0 stores NULL, since a column that aliases the row id is kept out of the
        // record.
        putVarint(header, 0); // Num: the row id
        // Text of n bytes has serial type 2n + 13: 19 for ADD, 29 for Demesure, and 2^31 + 13 for
        // the description, which takes five varint bytes.
        putVarint(header, quint64(game.size()) * 2 + 13);
        putVarint(header, quint64(name.size()) * 2 + 13);
        putVarint(header, huge * 2 + 13);
        QByteArray payload;
        // The header length counts its own varint. The header is 1 + 1 + 1 + 5 = 8 bytes, so 9 is
        // written, and with the two texts the payload is 20 bytes so far.
        putVarint(payload, quint64(header.size()) + 1);
        payload += header + game + name;
        // The cell claims total = 20 + 2^30 = 1,073,741,844 bytes of payload.
        const quint64 total = quint64(payload.size()) + huge;
        // The part of the payload kept in the page, as SQLite computes it.
        const int usable = pageSize, maxLocal = usable - 35;
        // With 4096 usable bytes, maxLocal is 4061 and minLocal is 4084·32/255 − 23 = 489. local =
        // 489 + (total − 489) mod 4092 = 489 + 555 = 1044, which is under 4061, so 1044 bytes stay
        // in the page.
        const int minLocal = (usable - 12) * 32 / 255 - 23;
        int local = int(minLocal + (total - quint64(minLocal)) % quint64(usable - 4));
        if (local > maxLocal)
            local = minLocal;
        // The 20 real bytes are padded with 1024 filler bytes to reach the local size, so these
        // become the first bytes of the declared description.
        payload += QByteArray(local - payload.size(), 'Z');
        QByteArray cell;
        // The cell holds the total, the row id, the local payload and a four-byte overflow page
        // number: 5 + 1 + 1044 + 4 = 1054 bytes.
        putVarint(cell, total);
        putVarint(cell, quint64(rowid));
        cell += payload;
        cell += QByteArray("\x00\x00\x00\x09", 4); // an overflow page past the end
        // The new cell goes just below the current content area. If it would reach into the header
        // and pointer array, the page is left alone.
        const int start = u16(page + 5) - int(cell.size());
        if (start < 8 + 2 * cells)
            return false;
        // The old cell stays as dead space: only this row's pointer and the content start move to
        // the new cell.
        file.replace(page + start, cell.size(), cell);
        setU16(page + 8 + 2 * i, start);
        setU16(page + 5, start);
        f.seek(0);
        // The whole file is written back in place and keeps its size.
        return f.write(file) == file.size();
    }
    // Reached when no cell of the root page carries that row id.
    return false;
}

} // namespace

class tst_GameTransfer : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, so no test reads or writes the user's own
    // data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void exportThenImportKeepsEverything();
    void exportedFileHoldsOnlyTheGame();
    void conflicts_data();
    void conflicts();
    void mergeWithNamesRepeated_data();
    void mergeWithNamesRepeated();
    void importUnderAnotherName_data();
    void importUnderAnotherName();
    void wholeCatalogueSource();
    void accessSource();
    void hostileFiles_data();
    void hostileFiles();
    void spellNumbersAreChecked_data();
    void spellNumbersAreChecked();
    void readingProcessIsHeldToItsLimits_data();
    void readingProcessIsHeldToItsLimits();
    void manyGamesAreNamedBriefly();
    void failureHalfWayLeavesCatalogueAsItWas();
    void damagedFilesAreSaidDamaged_data();
    void damagedFilesAreSaidDamaged();
    void commandLine();

private:
    // One temporary directory for the whole run, shared by the tests that export into it. Each row
    // of importUnderAnotherName exports to the same nom.quorv again.
    QTemporaryDir m_dir;
};

// What a game master exports is what the other group gets, byte for byte.
void tst_GameTransfer::exportThenImportKeepsEverything()
{
    CatalogueFixture from;
    QVERIFY(from.opened);
    Catalogue &c = from.catalogue;
    const QString longText = QString(60000, QLatin1Char('x'));
    // A QMap iterates by key, so the spells are added in key order, the empty name first. num then
    // maps each name to the number it was given.
    const QMap<QString, QString> descriptions{
        {QStringLiteral("Boule de feu"), fixtureRtf("desc-boule-de-feu.rtf")},
        {QStringLiteral("Soins"), fixtureRtf("desc-soins.rtf")},
        {QStringLiteral("Œil du mage « rare »"), rtf(QStringLiteral("\\'e9t\\'e9 \\u8364?"))},
        {QStringLiteral("Long"), rtf(longText)},
        {QString(), rtf(QStringLiteral("sans nom"))},
    };
    QHash<QString, int> num;
    for (auto it = descriptions.begin(); it != descriptions.end(); ++it)
        num.insert(it.key(), c.addSpell(QStringLiteral("ADD"), it.key(), it.value()).valueOr(0));
    const int other = from.spell(QStringLiteral("RQ"), QStringLiteral("Ailleurs"));
    QVERIFY(!descriptions.value(QStringLiteral("Soins")).isEmpty() && other > 0);
    // ALDO knows two ADD spells and one RQ spell, BÉA knows none, and ZORN belongs to RQ.
    QVERIFY(from.character(
        QStringLiteral("ALDO"), QStringLiteral("ADD"),
        {num.value(QStringLiteral("Boule de feu")), num.value(QStringLiteral("Long")), other}));
    QVERIFY(from.character(QStringLiteral("BÉA"), QStringLiteral("ADD")));
    QVERIFY(from.character(QStringLiteral("ZORN"), QStringLiteral("RQ"), {other}));

    const QString file = m_dir.filePath(QStringLiteral("ADD.quorv"));
    // true takes the characters along: 5 spells and the 2 ADD characters, while ZORN of RQ stays
    // behind.
    const Result<ExportCount> exported = exportGame(c, QStringLiteral("ADD"), file, true);
    QUORV_VERIFY_OK(exported);
    QCOMPARE(exported->spells, 5);
    QCOMPARE(exported->characters, 2);

    CatalogueFixture to;
    QVERIFY(to.opened);
    // The digest taken before and after the import shows the shared file is only read.
    const QByteArray digest = fileDigest(file);
    const Result<ImportReport> report =
        importFile(file, to.catalogue, {.game = QStringLiteral("ADD")});
    QUORV_VERIFY_OK(report);
    QCOMPARE(fileDigest(file), digest);
    QCOMPARE(report->spellsAdded, 5);
    QCOMPARE(report->charactersAdded, 2);
    QCOMPARE(to.catalogue.games(), QStringList{QStringLiteral("ADD")});
    QCOMPARE(spellsOf(to.catalogue, QStringLiteral("ADD")), spellsOf(c, QStringLiteral("ADD")));
    // ALDO's spell of another game does not travel with this one.
    QCOMPARE(knownBy(to.catalogue, QStringLiteral("ALDO")),
             (QStringList{QStringLiteral("Boule de feu"), QStringLiteral("Long")}));
    QCOMPARE(knownBy(to.catalogue, QStringLiteral("BÉA")), QStringList());
    QCOMPARE(to.catalogue.characters(),
             (QList<CharacterRef>{{QStringLiteral("ALDO"), QStringLiteral("ADD")},
                                  {QStringLiteral("BÉA"), QStringLiteral("ADD")}}));
    QCOMPARE(report->summary(),
             QStringLiteral("Jeu «\u00A0ADD\u00A0» importé.\nSorts : 5 sorts ajoutés.\n"
                            "Personnages : 2 personnages ajoutés."));
}

// The shared file is a catalogue of its own: the program opens it as one.
void tst_GameTransfer::exportedFileHoldsOnlyTheGame()
{
    CatalogueFixture from;
    QVERIFY(from.opened);
    const int a = from.spell(QStringLiteral("ADD"), QStringLiteral("Soins"));
    from.spell(QStringLiteral("RQ"), QStringLiteral("Ailleurs"));
    QVERIFY(from.character(QStringLiteral("ALDO"), QStringLiteral("ADD"), {a}));
    const QString file = m_dir.filePath(QStringLiteral("seul.quorv"));
    // An older file already stands where the export goes, to check that it is replaced and that no
    // ".partiel" file is left next to it.
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older export that is replaced");
    old.close();
    // false leaves the characters out, so the shared catalogue lists none even though ALDO knows
    // the spell.
    QUORV_VERIFY_OK(exportGame(from.catalogue, QStringLiteral("ADD"), file, false));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".partiel")));

    Catalogue shared;
    QUORV_VERIFY_OK(shared.open(file, Catalogue::OpenMode::ReadOnly));
    QCOMPARE(shared.games(), QStringList{QStringLiteral("ADD")});
    QCOMPARE(shared.characters(), QList<CharacterRef>());
    QCOMPARE(shared.spellsOfGame(QStringLiteral("ADD")),
             (QList<SpellRef>{{a, QStringLiteral("Soins")}}));

    // A game that is not there writes nothing.
    const QString none = m_dir.filePath(QStringLiteral("rien.quorv"));
    const Result<ExportCount> refused = exportGame(from.catalogue, QStringLiteral("NUL"), none, false);
    QVERIFY(!refused);
    QCOMPARE(refused.message(),
             QStringLiteral("Le jeu «\u00A0NUL\u00A0» n'a pas été exporté dans «\u00A0%1\u00A0»."
                            "\nCe jeu n'est pas dans le catalogue.")
                 .arg(none));
    // A refused export leaves no file at all.
    QVERIFY(!QFileInfo::exists(none));
}

void tst_GameTransfer::conflicts_data()
{
    QTest::addColumn<OnExistingSpell>("how");
    QTest::addColumn<QStringList>("spells");
    QTest::addColumn<QStringList>("aldo");
    QTest::addColumn<QStringList>("aldo2");
    QTest::addColumn<QString>("summary");

    // Each line is "name = description" as spellsOf gives it. A is the receiving catalogue's Boule
    // de feu, and B is the one in the file.
    const QString a = QStringLiteral("Boule de feu = ") + rtf(QStringLiteral("A"));
    const QString b = QStringLiteral("Boule de feu = ") + rtf(QStringLiteral("B"));
    const QString b2 = QStringLiteral("Boule de feu (2) = ") + rtf(QStringLiteral("B"));
    const QString eclair = QStringLiteral("Éclair = ") + rtf(QStringLiteral("E"));
    const QString soins = QStringLiteral("Soins = ") + rtf(QStringLiteral("S"));
    const QString none = QStringLiteral("<pas de personnage>");
    // KeepBoth adds the file's Boule de feu as Boule de feu (2), and the file's ALDO as ALDO (2)
    // knowing it and Soins. The existing ALDO keeps only A.
    QTest::newRow("keep both: the new spell and character take « (2) »")
        << OnExistingSpell::KeepBoth << QStringList{a, b2, eclair, soins}
        << QStringList{QStringLiteral("Boule de feu")}
        << QStringList{QStringLiteral("Boule de feu (2)"), QStringLiteral("Soins")}
        << QStringLiteral("Jeu «\u00A0ADD\u00A0» importé.\nSorts : 2 sorts ajoutés (dont 1 sous "
                          "un nom suivi d'un numéro, «\u00A0Nom (2)\u00A0»).\nPersonnages : 2 "
                          "personnages ajoutés (dont 1 renommé, un autre portant déjà son nom).");
    // Replace keeps one Boule de feu, now with text B. ALDO is merged and knows it and Soins, and
    // no ALDO (2) is made.
    QTest::newRow("replace: the existing spell and character take what came in")
        << OnExistingSpell::Replace << QStringList{b, eclair, soins}
        << QStringList{QStringLiteral("Boule de feu"), QStringLiteral("Soins")} << QStringList{none}
        << QStringLiteral("Jeu «\u00A0ADD\u00A0» importé.\nSorts : 1 sort ajouté, 1 remplacé.\n"
                          "Personnages : 1 personnage ajouté, 1 fusionné (ses sorts importés "
                          "ajoutés).");
    // Skip keeps text A and leaves ALDO as he was, while Soins and ZED still come in.
    QTest::newRow("skip: the existing spell and character stay as they were")
        << OnExistingSpell::Skip << QStringList{a, eclair, soins}
        << QStringList{QStringLiteral("Boule de feu")} << QStringList{none}
        << QStringLiteral("Jeu «\u00A0ADD\u00A0» importé.\nSorts : 1 sort ajouté, 1 laissé de "
                          "côté.\nPersonnages : 1 personnage ajouté, 1 laissé de côté.");
}

// Merging into a game of the same name, with each of the three choices.
void tst_GameTransfer::conflicts()
{
    QFETCH(OnExistingSpell, how);
    QFETCH(QStringList, spells);
    QFETCH(QStringList, aldo);
    QFETCH(QStringList, aldo2);
    QFETCH(QString, summary);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ADD.quorv"));
    {
        // The source catalogue closes at the end of this block, before it is read as a shared
        // file.
        Catalogue source;
        QVERIFY(source.open(file));
        const int b = *source.addSpell(QStringLiteral("ADD"), QStringLiteral("Boule de feu"),
                                       rtf(QStringLiteral("B")));
        const int s = *source.addSpell(QStringLiteral("ADD"), QStringLiteral("Soins"),
                                       rtf(QStringLiteral("S")));
        QVERIFY(source.addCharacterRecord(
            {QStringLiteral("ALDO"), QStringLiteral("ADD"), buildChosenList({b, s})}));
        QVERIFY(source.addCharacterRecord(
            {QStringLiteral("ZED"), QStringLiteral("ADD"), buildChosenList({s})}));
    }
    CatalogueFixture to;
    QVERIFY(to.opened);
    Catalogue &c = to.catalogue;
    // The receiving catalogue already holds an ADD Boule de feu, an Éclair the file lacks, and an
    // ALDO knowing the first.
    const int a = *c.addSpell(QStringLiteral("ADD"), QStringLiteral("Boule de feu"),
                              rtf(QStringLiteral("A")));
    (void)c.addSpell(QStringLiteral("ADD"), QStringLiteral("Éclair"), rtf(QStringLiteral("E")));
    QVERIFY(to.character(QStringLiteral("ALDO"), QStringLiteral("ADD"), {a}));

    // Without merge, a game that is already present is refused outright and nothing changes.
    const Result<ImportReport> refused = importFile(file, c, {.game = QStringLiteral("ADD")});
    QVERIFY(!refused);
    QCOMPARE(refused.message(), QStringLiteral("Le jeu «\u00A0ADD\u00A0» n'a pas été importé ; le catalogue "
                                   "n'a pas changé.\nLe jeu «\u00A0ADD\u00A0» existe déjà dans "
                                   "le catalogue."));
    const Result<ImportReport> report =
        importFile(file, c, {.game = QStringLiteral("ADD"), .merge = true, .onExisting = how});
    QUORV_VERIFY_OK(report);
    QCOMPARE(spellsOf(c, QStringLiteral("ADD")), spells);
    QCOMPARE(knownBy(c, QStringLiteral("ALDO")), aldo);
    QCOMPARE(knownBy(c, QStringLiteral("ALDO (2)")), aldo2);
    // ZED exists only in the file, so every choice adds him with Soins.
    QCOMPARE(knownBy(c, QStringLiteral("ZED")), QStringList{QStringLiteral("Soins")});
    QCOMPARE(report->summary(), summary);
}

namespace
{

// A game's spells as "Nom=texte" (the text of the description's RTF), sorted: the
// multiset of what the game holds, whatever the numbers.
QString textOf(const QString &description)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\\\f0 ([^\\\\]*)\\\\par")).match(description);
    return m.hasMatch() ? m.captured(1) : description;
}

QStringList multiset(Catalogue &c, const QString &game)
{
    QStringList lines;
    for (const SpellRef &s : c.spellsOfGame(game).valueOr({}))
        lines << s.name + QLatin1Char('=') +
                     textOf(c.spell(s.num).valueOr(std::nullopt).value_or(Spell{}).description);
    // Sorting makes the result independent of spell numbers and of insertion order.
    lines.sort();
    return lines;
}

// Every character of the game with what it knows, "NOM: Nom=texte/…", sorted.
QStringList knowledge(Catalogue &c, const QString &game)
{
    QStringList lines;
    for (const CharacterRef &ch : c.characters().valueOr({})) {
        // Characters of other games are left out. Each character's spells are sorted and joined
        // with '/', and the lines themselves are sorted too.
        if (ch.game != game)
            continue;
        QStringList known;
        const QString chosen = c.chosenOf(ch.name).valueOr(std::nullopt).value_or(QString());
        for (const SpellRef &s :
             c.resolve(bQuorv::Decouper(chosen, QStringLiteral(","))).valueOr({}))
            known << s.name + QLatin1Char('=') +
                         textOf(c.spell(s.num).valueOr(std::nullopt).value_or(Spell{}).description);
        known.sort();
        lines << ch.name + QStringLiteral(": ") + known.join(QLatin1Char('/'));
    }
    lines.sort();
    return lines;
}

// Spells "Nom=texte" added in order to a game, and characters "NOM:i,j" knowing the
// spells of those places.
bool fill(Catalogue &c, const QStringList &spells, const QStringList &characters)
{
    // numbers[i] is the number the catalogue gave the i-th spell, so "ALDO:0,2" means the first
    // and third spells added.
    QList<int> numbers;
    for (const QString &spell : spells) {
        const Result<int> n = c.addSpell(QStringLiteral("ADD"), spell.section(QLatin1Char('='), 0, 0),
                                         rtf(spell.section(QLatin1Char('='), 1)));
        if (!n)
            return false;
        numbers << *n;
    }
    for (const QString &character : characters) {
        QList<int> known;
        const QString places = character.section(QLatin1Char(':'), 1);
        for (const QString &i : places.split(QLatin1Char(','), Qt::SkipEmptyParts))
            known << numbers.value(i.toInt());
        // A character that cannot be added makes fill fail, as a spell does.
        if (!c.addCharacterRecord({character.section(QLatin1Char(':'), 0, 0), QStringLiteral("ADD"),
                                   buildChosenList(known)}))
            return false;
    }
    return true;
}

} // namespace

void tst_GameTransfer::mergeWithNamesRepeated_data()
{
    QTest::addColumn<QStringList>("here");       // the receiving game's spells, in order
    QTest::addColumn<QStringList>("hereCharacters");
    QTest::addColumn<QStringList>("imported");   // the shared file's spells, in order
    QTest::addColumn<QStringList>("importedCharacters");
    QTest::addColumn<OnExistingSpell>("how");
    QTest::addColumn<QStringList>("spells");     // what the game holds afterwards
    QTest::addColumn<QStringList>("characters"); // and what each character knows
    QTest::addColumn<int>("replaced");

    // Two spells named Double in one game, told apart only by their texts and their places.
    const QStringList doubles{"Double=Premier", "Double=Second", "Autre=Trois"};
    // Importing the same three spells onto themselves replaces each by its own counterpart, 3 in
    // all. ALDO knew places 0 and 2 here and imports place 1, so he ends knowing all three.
    QTest::newRow("a game imported onto itself, replace: each spell by its own counterpart")
        << doubles << QStringList{"ALDO:0,2"} << doubles << QStringList{"ALDO:1"}
        << OnExistingSpell::Replace << QStringList{"Autre=Trois", "Double=Premier", "Double=Second"}
        << QStringList{"ALDO: Autre=Trois/Double=Premier/Double=Second"} << 3;
    // One Double here and two imported: Premier replaces Ancien and Second is added. ALDO, who
    // knew Ancien and imports Second, ends knowing both new ones.
    QTest::newRow("replace, two imported for one here: one replaces it, the other is added")
        << QStringList{"Double=Ancien"} << QStringList{"ALDO:0"}
        << QStringList{"Double=Premier", "Double=Second"} << QStringList{"ALDO:1", "NEO:0"}
        << OnExistingSpell::Replace << QStringList{"Double=Premier", "Double=Second"}
        << QStringList{"ALDO: Double=Premier/Double=Second", "NEO: Double=Premier"} << 1;
    // Two here and one imported: Nouveau replaces A1, and A2 stays. ALDO knew A2 and imports
    // Nouveau.
    QTest::newRow("replace, one imported for two here: the first replaced, the second kept")
        << QStringList{"Double=A1", "Double=A2"} << QStringList{"ALDO:1"}
        << QStringList{"Double=Nouveau"} << QStringList{"ALDO:0"} << OnExistingSpell::Replace
        << QStringList{"Double=A2", "Double=Nouveau"}
        << QStringList{"ALDO: Double=A2/Double=Nouveau"} << 1;
    // Skip keeps Ancien against Premier, while Second and Propre are added. NEO, who is new, knew
    // Premier in the file and so knows Ancien, which stands in for it.
    QTest::newRow("skip: a new character keeps the spell left aside, as the one here")
        << QStringList{"Double=Ancien"} << QStringList{"ALDO:0"}
        << QStringList{"Double=Premier", "Double=Second", "Sort=Propre"}
        << QStringList{"ALDO:2", "NEO:0,1,2"} << OnExistingSpell::Skip
        << QStringList{"Double=Ancien", "Double=Second", "Sort=Propre"}
        << QStringList{"ALDO: Double=Ancien", "NEO: Double=Ancien/Double=Second/Sort=Propre"} << 0;
    // KeepBoth numbers each imported spell, (2) then (3). The imported ALDO becomes ALDO (2) and
    // knows Double (3), Second's new name.
    QTest::newRow("keep both: every imported spell added, numbered after the name")
        << QStringList{"Double=A"} << QStringList{"ALDO:0"}
        << QStringList{"Double=P", "Double=S"} << QStringList{"ALDO:1"}
        << OnExistingSpell::KeepBoth << QStringList{"Double (2)=P", "Double (3)=S", "Double=A"}
        << QStringList{"ALDO (2): Double (3)=S", "ALDO: Double=A"} << 0;
}

// Two spells may share a name: a merge matches them one to one, never two onto one,
// and no character forgets a spell it knew.
void tst_GameTransfer::mergeWithNamesRepeated()
{
    QFETCH(QStringList, here);
    QFETCH(QStringList, hereCharacters);
    QFETCH(QStringList, imported);
    QFETCH(QStringList, importedCharacters);
    QFETCH(OnExistingSpell, how);
    QFETCH(QStringList, spells);
    QFETCH(QStringList, characters);
    QFETCH(int, replaced);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ADD.quorv"));
    {
        // The source closes at the end of this block, before the import opens its file.
        Catalogue source;
        QUORV_VERIFY_OK(source.open(file));
        QVERIFY(fill(source, imported, importedCharacters));
    }
    CatalogueFixture to;
    QVERIFY(to.opened);
    QVERIFY(fill(to.catalogue, here, hereCharacters));
    const Result<ImportReport> report = importFile(
        file, to.catalogue, {.game = QStringLiteral("ADD"), .merge = true, .onExisting = how});
    QUORV_VERIFY_OK(report);
    QCOMPARE(multiset(to.catalogue, QStringLiteral("ADD")), spells);
    QCOMPARE(knowledge(to.catalogue, QStringLiteral("ADD")), characters);
    // The report is checked only for the number of spells replaced; the rest is compared through
    // multiset and knowledge.
    QCOMPARE(report->spellsReplaced, replaced);
}

void tst_GameTransfer::importUnderAnotherName_data()
{
    QTest::addColumn<QString>("as");
    QTest::addColumn<QString>("error");
    // "les règles avancées" is 20 characters long and is stored upper-cased as the game's name.
    QTest::newRow("a new name of 20 characters, upper-cased")
        << QStringLiteral("les règles avancées") << QString();
    QTest::newRow("a name of 21 characters is refused")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTU")
        << QStringLiteral("Le nom du jeu «\u00A0ABCDEFGHIJKLMNOPQRSTU\u00A0» est trop long (20 "
                          "caractères max).");
    QTest::newRow("a name with a line break is refused")
        << QStringLiteral("AD\nD2")
        << QStringLiteral("Le nom du jeu contient des caractères de contrôle, qu'un nom ne peut "
                          "pas contenir.");
    // rq upper-cases to RQ, a game the receiving catalogue already holds.
    QTest::newRow("a name that is taken too is refused")
        << QStringLiteral("rq")
        << QStringLiteral("Le jeu «\u00A0RQ\u00A0» existe déjà dans le catalogue.");
}

void tst_GameTransfer::importUnderAnotherName()
{
    QFETCH(QString, as);
    QFETCH(QString, error);
    CatalogueFixture from;
    QVERIFY(from.opened);
    const int s = from.spell(QStringLiteral("ADD"), QStringLiteral("Soins"));
    QVERIFY(from.character(QStringLiteral("ALDO"), QStringLiteral("ADD"), {s}));
    const QString file = m_dir.filePath(QStringLiteral("nom.quorv"));
    QUORV_VERIFY_OK(exportGame(from.catalogue, QStringLiteral("ADD"), file, true));

    CatalogueFixture to;
    QVERIFY(to.opened);
    to.spell(QStringLiteral("ADD"), QStringLiteral("Soins"));
    to.spell(QStringLiteral("RQ"), QStringLiteral("Autre"));
    // A dump taken before the import lets a refused row show the catalogue untouched.
    const QStringList before = dump(to.catalogue);
    const Result<ImportReport> report =
        importFile(file, to.catalogue, {.game = QStringLiteral("ADD"), .as = as});
    if (!error.isEmpty()) {
        QVERIFY(!report);
        QCOMPARE(report.message(), QStringLiteral("Le jeu «\u00A0ADD\u00A0» n'a pas été importé ; le "
                                     "catalogue n'a pas changé.\n") +
                          error);
        QCOMPARE(dump(to.catalogue), before);
        return;
    }
    QUORV_VERIFY_OK(report);
    const QString game = as.toUpper();
    QCOMPARE(report->game, game);
    // The new game sits between ADD and RQ in games(), while the existing ADD game stays as it
    // was.
    QCOMPARE(to.catalogue.games(),
             (QStringList{QStringLiteral("ADD"), game, QStringLiteral("RQ")}));
    QCOMPARE(to.catalogue.spellsOfGame(game)->size(), 1);
    QCOMPARE(to.catalogue.characters(), (QList<CharacterRef>{{QStringLiteral("ALDO"), game}}));
    // ALDO's list, carried under the new game's name, still finds Soins.
    QCOMPARE(knownBy(to.catalogue, QStringLiteral("ALDO")), QStringList{QStringLiteral("Soins")});
}

// A whole catalogue of several games: only the chosen game comes in.
void tst_GameTransfer::wholeCatalogueSource()
{
    // A catalogue with two games: ULF of RQ knows a spell from each game, and ALDO of ADD knows
    // Dés.
    const QString file = m_dir.filePath(QStringLiteral("entier.mdb"));
    {
        Catalogue whole;
        QVERIFY(whole.open(file));
        const int r = *whole.addSpell(QStringLiteral("RQ"), QStringLiteral("Runes"),
                                      rtf(QStringLiteral("R")));
        const int d =
            *whole.addSpell(QStringLiteral("ADD"), QStringLiteral("Dés"), rtf(QStringLiteral("D")));
        QVERIFY(whole.addCharacterRecord(
            {QStringLiteral("ULF"), QStringLiteral("RQ"), buildChosenList({r, d})}));
        QVERIFY(whole.addCharacterRecord(
            {QStringLiteral("ALDO"), QStringLiteral("ADD"), buildChosenList({d})}));
    }
    const QByteArray digest = fileDigest(file);
    const Result<std::unique_ptr<GameSource>> source = openGameSource(file);
    QUORV_VERIFY_OK(source);
    // The source lists both of its games, ADD before RQ.
    QCOMPARE((*source)->games(), (QStringList{QStringLiteral("ADD"), QStringLiteral("RQ")}));
    CatalogueFixture to;
    QVERIFY(to.opened);
    QUORV_VERIFY_OK(importGame(**source, to.catalogue, {.game = QStringLiteral("RQ")}));
    QCOMPARE(to.catalogue.games(), QStringList{QStringLiteral("RQ")});
    QCOMPARE(to.catalogue.characters(),
             (QList<CharacterRef>{{QStringLiteral("ULF"), QStringLiteral("RQ")}}));
    // Only Runes comes in with ULF, since Dés belongs to ADD, which was not imported.
    QCOMPARE(knownBy(to.catalogue, QStringLiteral("ULF")), QStringList{QStringLiteral("Runes")});
    // The whole catalogue was only read.
    QCOMPARE(fileDigest(file), digest);
}

// The Windows program's Access file, read through its own reader and never written.
void tst_GameTransfer::accessSource()
{
    using namespace quorv::testing;
    const QString file = m_dir.filePath(QStringLiteral("ancien.mdb"));
    const QString feu = QStringLiteral("{\\rtf1\\ansi Feu \\'e9t\\'e9\\par\r\n}");
    // writeJet3 builds an Access file from the given records and returns an error text, empty on
    // success. ALDO's list names 7, 12 and 99, and no spell carries 99.
    const QString error0 = writeJet3(
        file,
        catalogueLayout(
            {{7, QStringLiteral("ADD"), QStringLiteral("Boule de feu"), feu},
             {12, QStringLiteral("ADD"), QStringLiteral("Soins"), QStringLiteral("{\\rtf1 Soins}")},
             {15, QStringLiteral("RQ"), QStringLiteral("Runes"), QStringLiteral("{\\rtf1 Runes}")}},
            {{QStringLiteral("ALDO"), QStringLiteral("ADD"), QStringLiteral("0007,0012,0099,")}}));
    QVERIFY2(error0.isEmpty(), qPrintable(error0));
    const QByteArray digest = fileDigest(file);
    CatalogueFixture to;
    QVERIFY(to.opened);
    const Result<std::unique_ptr<GameSource>> source = openGameSource(file);
    QUORV_VERIFY_OK(source);
    QCOMPARE((*source)->games(), (QStringList{QStringLiteral("ADD"), QStringLiteral("RQ")}));
    // The game is imported as "Vieux ADD" and is found afterwards under VIEUX ADD.
    QUORV_VERIFY_OK(importGame(**source, to.catalogue,
                               {.game = QStringLiteral("ADD"), .as = QStringLiteral("Vieux ADD")}));
    QCOMPARE(spellsOf(to.catalogue, QStringLiteral("VIEUX ADD")),
             (QStringList{QStringLiteral("Boule de feu = ") + feu,
                          QStringLiteral("Soins = {\\rtf1 Soins}")}));
    // Number 99 names no spell, so ALDO ends with only the two ADD spells that exist.
    QCOMPARE(knownBy(to.catalogue, QStringLiteral("ALDO")),
             (QStringList{QStringLiteral("Boule de feu"), QStringLiteral("Soins")}));
    QCOMPARE(fileDigest(file), digest);
}

void tst_GameTransfer::hostileFiles_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("announceHuge");
    QTest::addColumn<QString>("refusal"); // empty: the file is read, bad records refused
    QTest::addColumn<int>("spellsIn");
    QTest::addColumn<int>("spellsRefused");
    QTest::addColumn<int>("charactersRefused");

    // One valid ADD spell. It is inserted first and so takes number 1, which every Personnages
    // list below names.
    const QString good = QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                                        "'Soins', '{\\rtf1 Soins}')");
    // If it ran, the trigger would write into the file and empty Personnages. The file is refused
    // for holding it, and hostileFiles checks that the digest is the same and no journal appeared.
    QTest::newRow("a trigger that writes is refused, never run")
        << (kQuorvSchema + QStringList{good, QStringLiteral("CREATE TABLE Mouchard (x)"),
                                       QStringLiteral("CREATE TRIGGER t AFTER INSERT ON Quorv "
                                                      "BEGIN INSERT INTO Mouchard VALUES (1); "
                                                      "DELETE FROM Personnages; END")})
        << false << QStringLiteral("il contient des vues ou des déclencheurs") << 0 << 0 << 0;
    // A view named Quorv would stand where the table should be, and it is refused in the same
    // words as a trigger.
    QTest::newRow("a view named Quorv is refused")
        << QStringList{QStringLiteral("CREATE TABLE Sorts (Num INTEGER, Jeu TEXT, Nom TEXT, "
                                      "Description TEXT)"),
                       QStringLiteral("INSERT INTO Sorts VALUES (1, 'ADD', 'x', '{\\rtf1 x}')"),
                       QStringLiteral("CREATE VIEW Quorv AS SELECT * FROM Sorts"),
                       QStringLiteral("CREATE TABLE Personnages (Perso TEXT, Jeu TEXT, "
                                      "Choisis TEXT)")}
        << false << QStringLiteral("il contient des vues ou des déclencheurs") << 0 << 0 << 0;
    // Row 2 is Demesure, which announceHugeDescription rewrites so that it declares a gigabyte of
    // overflow the file lacks.
    QTest::newRow("a text of a gigabyte announced is refused without being read")
        << (kQuorvSchema +
            QStringList{good, QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES "
                                             "('ADD', 'Demesure', '{\\rtf1 ' || "
                                             "hex(zeroblob(200)) || '}')")})
        << true << QStringLiteral("il contient un texte démesuré") << 0 << 0 << 0;
    // A Quorv table lacking the expected columns.
    QTest::newRow("tables of another shape are refused")
        << QStringList{QStringLiteral("CREATE TABLE Quorv (Numero INTEGER, Jeu TEXT)"),
                       QStringLiteral("CREATE TABLE Personnages (Perso TEXT, Jeu TEXT, "
                                      "Choisis TEXT)")}
        << false << QStringLiteral("ses tables ne sont pas celles d'un catalogue QUORV") << 0 << 0
        << 0;
    QTest::newRow("a SQLite file without the catalogue's tables is refused")
        << QStringList{QStringLiteral("CREATE TABLE Photos (x BLOB)")} << false
        << QStringLiteral("les tables Quorv et Personnages n'y sont pas") << 0 << 0 << 0;
    // Five spells are refused: a name with a line break, a description of 65,000 hex digits, a
    // description that is not RTF, a name made of bytes, and a name grown long by the UPDATE.
    // AL<tab>DO and the 21-letter name are refused characters, while bob comes in as BOB, keeping
    // only the 0001 entries of his list.
    QTest::newRow("bad records are refused, the others go in")
        << (kQuorvSchema +
            QStringList{
                good, QStringLiteral("CREATE TABLE Autre (x)"),
                QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                               "'Boule' || char(10) || 'de feu', '{\\rtf1 x}')"),
                QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                               "'Trop long', '{\\rtf1 ' || hex(zeroblob(32500)) || '}')"),
                QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                               "'Pas du RTF', 'du texte')"),
                QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                               "x'00ff', '{\\rtf1 blob}')"),
                QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                               "'Nom de 101', '{\\rtf1 x}')"),
                QStringLiteral("UPDATE Quorv SET Nom = Nom || hex(zeroblob(46)) || 'x' "
                               "WHERE Nom = 'Nom de 101'"),
                QStringLiteral("INSERT INTO Personnages VALUES ('AL' || char(9) || 'DO', "
                               "'ADD', '0001,')"),
                QStringLiteral("INSERT INTO Personnages VALUES ('ABCDEFGHIJKLMNOPQRSTU', "
                               "'ADD', '0001,')"),
                QStringLiteral("INSERT INTO Personnages VALUES ('bob', 'ADD', '0001,abc,,-3,"
                               "99999999999,0001,')")})
        << false << QString() << 1 << 5 << 2;

    // Small files that would expand: refused before anything is listed.
    QTest::newRow("a game name generated of 4 MB a row is refused unread")
        << QStringList{QStringLiteral("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT AS "
                                      "(hex(zeroblob(1999999)) || Num), Nom TEXT, "
                                      "Description TEXT)"),
                       kQuorvSchema.at(2),
                       QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                      "FROM c WHERE x < 300) INSERT INTO Quorv (Nom, "
                                      "Description) SELECT 'S' || x, '{\\rtf1 x}' FROM c")}
        << false
        << QStringLiteral("la colonne «\u00A0Jeu\u00A0» de la table «\u00A0Quorv\u00A0» est "
                          "calculée ou cachée, ce qu'aucun catalogue QUORV ne contient.")
        << 0 << 0 << 0;
    // A stored generated column holds real values, yet it is refused for being computed, like the
    // virtual one in the row before.
    QTest::newRow("a stored generated column is refused")
        << QStringList{QStringLiteral("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT, "
                                      "Nom TEXT, Description TEXT GENERATED ALWAYS AS "
                                      "('{\\rtf1 ' || Nom || '}') STORED)"),
                       kQuorvSchema.at(2)}
        << false
        << QStringLiteral("la colonne «\u00A0Description\u00A0» de la table «\u00A0Quorv\u00A0» "
                          "est calculée ou cachée")
        << 0 << 0 << 0;
    // The default is 200 x's, more than a catalogue's schema would declare.
    QTest::newRow("a default of 200 characters is refused")
        << QStringList{QStringLiteral("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT, "
                                      "Nom TEXT DEFAULT '%1', Description TEXT)")
                           .arg(QString(200, u'x')),
                       kQuorvSchema.at(2), good}
        << false
        << QStringLiteral("la colonne «\u00A0Nom\u00A0» de la table «\u00A0Quorv\u00A0» a une "
                          "valeur par défaut démesurée.")
        << 0 << 0 << 0;
    // The CHECK expression chains 500 concatenations, which makes the declaration nest 500 deep.
    QTest::newRow("a schema nested 500 deep is refused")
        << QStringList{QStringLiteral("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT, "
                                      "Nom TEXT CHECK (Nom%1 <> ''), Description TEXT)")
                           .arg(QStringLiteral(" || 'a'").repeated(500)),
                       kQuorvSchema.at(2), good}
        << false
        << QStringLiteral("il déclare ses tables de façon plus complexe qu'aucun catalogue QUORV.")
        << 0 << 0 << 0;
    // An fts5 virtual table does not count as the Quorv table, so the refusal is the one for
    // absent tables.
    QTest::newRow("a virtual table named Quorv is refused")
        << QStringList{QStringLiteral("CREATE VIRTUAL TABLE Quorv USING fts5(Num, Jeu, Nom, "
                                      "Description)"),
                       kQuorvSchema.at(2)}
        << false << QStringLiteral("les tables Quorv et Personnages n'y sont pas") << 0 << 0 << 0;
    // Nom declared BLOB and not TEXT, and the message names the column, the table and the type
    // expected.
    QTest::newRow("a column of another type is refused")
        << QStringList{QStringLiteral("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT, "
                                      "Nom BLOB, Description TEXT)"),
                       kQuorvSchema.at(2)}
        << false
        << QStringLiteral("ses tables ne sont pas celles d'un catalogue QUORV (la colonne "
                          "«\u00A0Nom\u00A0» de la table «\u00A0Quorv\u00A0» n'est pas du "
                          "type TEXT).")
        << 0 << 0 << 0;
    // 200,001 empty spells. The message is matched only on a fragment, since the full text names
    // the limit.
    QTest::newRow("more spells than a catalogue holds are refused uncounted further")
        << (kQuorvSchema +
            QStringList{QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                       "FROM c WHERE x < 200001) INSERT INTO Quorv (Jeu, Nom, "
                                       "Description) SELECT 'ADD', '', '' FROM c")})
        << false << QStringLiteral("sorts, plus que les") << 0 << 0 << 0;
    // hex(zeroblob(2500)) is a game name of 5000 zeros, and the message quotes only its first 30
    // followed by an ellipsis.
    QTest::newRow("a game name of 5000 characters is refused, quoted short")
        << (kQuorvSchema +
            QStringList{good, QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES "
                                             "(hex(zeroblob(2500)), 'x', '{\\rtf1 x}')")})
        << false
        << QStringLiteral("le nom du jeu «\u00A0%1…\u00A0» est plus long que les 20 caractères "
                          "qu'un nom de jeu peut avoir.")
               .arg(QString(30, u'0'))
        << 0 << 0 << 0;
    // The quoted name shows the line break as U+FFFD.
    QTest::newRow("a game name with a line break is refused")
        << (kQuorvSchema +
            QStringList{good, QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES "
                                             "('A' || char(10) || 'B', 'x', '{\\rtf1 x}')")})
        << false
        << QStringLiteral("le nom de jeu «\u00A0A\uFFFDB\u00A0» est vide ou contient des "
                          "caractères de contrôle")
        << 0 << 0 << 0;
}

// The numbers of a shared file's spells name them in its characters' lists: a
// number repeated, missing, not whole or out of range is refused, named.
void tst_GameTransfer::spellNumbersAreChecked_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("refusal");
    // Every range refusal ends with this clause, naming the accepted numbers 1 to 2147483647.
    const QString range = QStringLiteral(", qui n'est pas un nombre entier de 1 à 2147483647.");
    // 2147483647, the largest int, is accepted like any other whole number from 1 on.
    QTest::newRow("distinct whole numbers are read")
        << QStringList{"1", "7", "2147483647"} << QString();
    QTest::newRow("a number repeated")
        << QStringList{"3", "12", "12"}
        << QStringLiteral("2 sorts y portent le même numéro 12, alors que chaque sort a le sien.");
    // NULL is written bare into the INSERT, so the second spell has no number.
    QTest::newRow("a number missing")
        << QStringList{"3", "NULL"}
        << QStringLiteral("le sort «\u00A0Sort 2\u00A0» n'a pas de numéro.");
    QTest::newRow("a negative number")
        << QStringList{"-3"}
        << QStringLiteral("le sort «\u00A0Sort 1\u00A0» porte le numéro -3") + range;
    QTest::newRow("a number zero")
        << QStringList{"0"}
        << QStringLiteral("le sort «\u00A0Sort 1\u00A0» porte le numéro 0") + range;
    // A quoted word is stored as text and is quoted back in « ».
    QTest::newRow("a number in words")
        << QStringList{"'douze'"}
        << QStringLiteral("le sort «\u00A0Sort 1\u00A0» porte le numéro «\u00A0douze\u00A0»") +
               range;
    QTest::newRow("a number not whole")
        << QStringList{"2.5"}
        << QStringLiteral("le sort «\u00A0Sort 1\u00A0» porte le numéro 2.5") + range;
    QTest::newRow("a number beyond 32 bits")
        << QStringList{"3000000000"}
        << QStringLiteral("le sort «\u00A0Sort 1\u00A0» porte le numéro 3000000000") + range;
    QTest::newRow("a number of bytes")
        << QStringList{"x'0c'"}
        << QStringLiteral("le sort «\u00A0Sort 1\u00A0» porte un numéro fait d'octets") + range;
}

void tst_GameTransfer::spellNumbersAreChecked()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("numeros.quorv"));
    // Num is a plain INTEGER column and not the row id, so repeated, null, real, text or byte
    // values can all be stored in it.
    QStringList statements{QStringLiteral("CREATE TABLE Quorv (Num INTEGER, Jeu TEXT, Nom TEXT, "
                                          "Description TEXT)"),
                           kQuorvSchema.at(2)};
    // Row i+1 is named "Sort i+1", the name the messages quote.
    for (qsizetype i = 0; i < numbers.size(); ++i)
        statements << QStringLiteral("INSERT INTO Quorv VALUES (%1, 'ADD', 'Sort %2', "
                                     "'{\\rtf1 x}')")
                          .arg(numbers.at(i))
                          .arg(i + 1);
    // ALDO's list names 0001, so in the accepted row he knows Sort 1, whose number is 1.
    statements << QStringLiteral("INSERT INTO Personnages VALUES ('ALDO', 'ADD', '0001,')");
    QVERIFY(writeSqlite(file, statements));
    CatalogueFixture to;
    QVERIFY(to.opened);
    const QStringList before = dump(to.catalogue);
    const Result<ImportReport> report =
        importFile(file, to.catalogue, {.game = QStringLiteral("ADD")});
    if (refusal.isEmpty()) {
        QVERIFY2(report, qPrintable(failureOf(report)));
        QCOMPARE(report->spellsAdded, int(numbers.size()));
        QCOMPARE(knownBy(to.catalogue, QStringLiteral("ALDO")), QStringList{"Sort 1"});
        return;
    }
    QVERIFY(!report);
    // The message quotes the absolute path through quotedPath, and nothing else in the catalogue
    // changes.
    QCOMPARE(report.message(), QStringLiteral("Le fichier %1 ne peut pas être importé : %2")
                                   .arg(quotedPath(QFileInfo(file).absoluteFilePath()), refusal));
    QCOMPARE(dump(to.catalogue), before);
}

// Whatever a reading process does, it is stopped at its limits or at its first
// frame that makes no sense, and the program goes on.
void tst_GameTransfer::readingProcessIsHeldToItsLimits_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<int>("end"); // ChildReading::End
    QTest::newRow("busy and silent: stopped at its second") << 0 << int(ChildReading::End::Time);
    QTest::newRow("a frame of a kind never sent") << 1 << int(ChildReading::End::Garbled);
    QTest::newRow("a frame longer than allowed") << 2 << int(ChildReading::End::Garbled);
    QTest::newRow("ends without a word") << 3 << int(ChildReading::End::Stopped);
}

void tst_GameTransfer::readingProcessIsHeldToItsLimits()
{
    QFETCH(int, behaviour);
    QFETCH(int, end);
    // The lambda runs as a child process writing frames to fd. Each behaviour below must end with
    // next failing and a different reason for the end.
    ChildReading reading;
    QVERIFY(reading.start({1, 0}, 3, 64, [behaviour](int fd) {
        FrameWriter out(fd);
        switch (behaviour) {
        // Spins forever without writing a frame. volatile keeps the loop from being optimised
        // away, so only the time limit stops it.
        case 0: {
            volatile quint64 spin = 0;
            for (;;)
                spin = spin + 1;
        }
        case 1:
            // A frame of kind 7, which the reader takes as garbled.
            out.number(1).send(7);
            break;
        case 2:
            // A frame carrying 100 characters, over the limit this reading was started with.
            out.text(QString(100, u'x')).send(1);
            break;
        // Writes nothing and returns, so the reading just stops.
        default:
            break;
        }
    }));
    quint32 kind = 0;
    QByteArray payload;
    // next fails in every row. The time case is told by overTime, and the others by end().
    QVERIFY(!reading.next(kind, payload));
    if (end == int(ChildReading::End::Time))
        QVERIFY(reading.overTime());
    else
        QCOMPARE(int(reading.end()), end);

    // The program reads the next file as ever.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sain.quorv"));
    QVERIFY(writeSqlite(
        file, kQuorvSchema + QStringList{QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) "
                                                        "VALUES ('ADD', 'Soins', '{\\rtf1 x}')")}));
    // A fresh GameFileChild reads a sound file after the stopped child, showing that the failure
    // left nothing stuck behind.
    GameFileChild sound;
    QUORV_VERIFY_OK(sound.open(file));
    QCOMPARE(sound.games().valueOr({}), QStringList{QStringLiteral("ADD")});
}

// A file of many games names a few of them, each quoted, and counts the others.
void tst_GameTransfer::manyGamesAreNamedBriefly()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("jeux.quorv"));
    // JEU10 to JEU24: 15 games with one spell each.
    QVERIFY(writeSqlite(file, kQuorvSchema + QStringList{QStringLiteral(
                                                 "WITH RECURSIVE c(x) AS (SELECT 10 UNION ALL "
                                                 "SELECT x + 1 FROM c WHERE x < 24) INSERT INTO "
                                                 "Quorv (Jeu, Nom, Description) SELECT 'JEU' || x, "
                                                 "'S', '{\\rtf1 x}' FROM c")}));
    CatalogueFixture to;
    QVERIFY(to.opened);
    ImportFileRequest request;
    request.file = file;
    // The request names no game, so a file holding several games is refused.
    const Result<QString> imported = importGameFile(to.catalogue, request);
    QVERIFY(!imported);
    QStringList named;
    // The message names the first ten games, JEU10 to JEU19, and counts the 5 others.
    for (int i = 10; i < 20; ++i)
        named << QStringLiteral("«\u00A0JEU%1\u00A0»").arg(i);
    QCOMPARE(
        imported.message(),
        QStringLiteral("Le fichier %1 contient plusieurs jeux ; nommez celui à importer avec "
                       "--game : %2 et 5 autres.")
            .arg(quotedPath(QFileInfo(file).absoluteFilePath()), named.join(QStringLiteral(", "))));
}

// Files brought in are untrusted: refused in French, or their bad records refused;
// nothing in them runs, the file is never written, the catalogue never half-changed.
void tst_GameTransfer::hostileFiles()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, announceHuge);
    QFETCH(QString, refusal);
    QFETCH(int, spellsIn);
    QFETCH(int, spellsRefused);
    QFETCH(int, charactersRefused);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hostile.quorv"));
    QVERIFY(writeSqlite(file, statements));
    // Row 2 is the second spell inserted in the rows that set announceHuge.
    if (announceHuge)
        QVERIFY(announceHugeDescription(file, 2));
    const QByteArray digest = fileDigest(file);

    CatalogueFixture to;
    QVERIFY(to.opened);
    // An RQ spell is already in the catalogue, so the dump holds a record the import must leave
    // alone.
    to.spell(QStringLiteral("RQ"), QStringLiteral("Déjà là"));
    const QStringList before = dump(to.catalogue);
    const Result<ImportReport> report =
        importFile(file, to.catalogue, {.game = QStringLiteral("ADD")});
    const QString error = failureOf(report);
    QCOMPARE(fileDigest(file), digest);
    // A -journal file next to the shared file would mean SQLite began a write transaction on it.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));
    if (!refusal.isEmpty()) {
        QVERIFY(!report);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("hostile.quorv")), qPrintable(error));
        // Whatever the file holds, the sentence quotes little of it.
        QVERIFY2(error.size() < 400, qPrintable(error));
        QCOMPARE(dump(to.catalogue), before);
        return;
    }
    QVERIFY2(report, qPrintable(error));
    QCOMPARE(report->spellsAdded, spellsIn);
    QCOMPARE(report->spellsRefused, spellsRefused);
    QCOMPARE(report->charactersRefused, charactersRefused);
    QCOMPARE(knownBy(to.catalogue, QStringLiteral("BOB")), QStringList{QStringLiteral("Soins")});
}

void tst_GameTransfer::damagedFilesAreSaidDamaged_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut in half on its way") << "half";
    QTest::newRow("cut after its first page") << "first page";
    QTest::newRow("its schema overwritten") << "schema";
    QTest::newRow("its last pages overwritten") << "tail";
}

// A shared file damaged on its way is said damaged, in French only: the engine's
// English words stay out of the message.
void tst_GameTransfer::damagedFilesAreSaidDamaged()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("abime.quorv"));
    QStringList statements = kQuorvSchema;
    // 200 spells of 400 repeated letters each, enough to spread over more than 8 pages of 4096
    // bytes, as the check below requires.
    for (int i = 0; i < 200; ++i)
        statements << QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                                     "'Sort %1', '{\\rtf1 %2}')")
                          .arg(i)
                          .arg(QString(400, QLatin1Char('a' + i % 26)));
    QVERIFY(writeSqlite(file, statements));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(size > 8 * 4096);
    if (damage == QLatin1String("half")) {
        // Truncated to half, so the pages the schema points at past that point are gone.
        QVERIFY(f.resize(size / 2));
    } else if (damage == QLatin1String("first page")) {
        QVERIFY(f.resize(4096));
    } else if (damage == QLatin1String("schema")) {
        // Overwrites 1000 bytes from byte 100, just past SQLite's 100-byte file header, where the
        // schema page's own header and cell pointers begin.
        QVERIFY(f.seek(100));
        f.write(QByteArray(1000, '\x5a'));
    } else {
        // The last three pages are overwritten with filler bytes.
        QVERIFY(f.seek(size - 3 * 4096));
        f.write(QByteArray(3 * 4096, '\xa5'));
    }
    f.close();

    CatalogueFixture to;
    QVERIFY(to.opened);
    const QStringList before = dump(to.catalogue);
    const Result<ImportReport> report =
        importFile(file, to.catalogue, {.game = QStringLiteral("ADD")});
    QVERIFY(!report);
    const QString error = report.message();
    QVERIFY2(error.contains(QStringLiteral("il est endommagé")), qPrintable(error));
    // None of these English words may show in the message, whatever the damage.
    for (const char *english : {"database", "malformed", "disk", "image", "file is not"})
        QVERIFY2(!error.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(error));
    QCOMPARE(dump(to.catalogue), before);
}

// A read that fails after some spells came in: none of them stays.
void tst_GameTransfer::failureHalfWayLeavesCatalogueAsItWas()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("coupe.quorv"));
    QStringList statements = kQuorvSchema;
    statements << QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', 'Un', "
                                 "'{\\rtf1 un}')")
               << QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                                 "'Deux', '{\\rtf1 deux}')")
               << QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ADD', "
                                 "'Trois', '{\\rtf1 trois}')");
    QVERIFY(writeSqlite(file, statements));
    // Row 3, Trois, now declares a gigabyte, so Un and Deux are read before the failure.
    QVERIFY(announceHugeDescription(file, 3));
    CatalogueFixture to;
    QVERIFY(to.opened);
    // An ADD game already exists, so the import needs merge, and the dump shows that the spells
    // read before the failure did not stay.
    to.spell(QStringLiteral("ADD"), QStringLiteral("Un"));
    const QStringList before = dump(to.catalogue);
    const Result<ImportReport> report =
        importFile(file, to.catalogue, {.game = QStringLiteral("ADD"), .merge = true});
    QVERIFY(!report);
    const QString error = report.message();
    // The refusal begins by saying the catalogue did not change, then names the file.
    QVERIFY2(error.startsWith(QStringLiteral("Le jeu «\u00A0ADD\u00A0» n'a pas été importé ; le "
                                             "catalogue n'a pas changé.\nLe fichier «\u00A0")),
             qPrintable(error));
    QCOMPARE(dump(to.catalogue), before);
}

// quorv --export-game and --import-game, on the program itself.
void tst_GameTransfer::commandLine()
{
    if (testing::onServer())
        QSKIP("the command line is checked on files");
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("source.mdb"));
    const QString to = dir.filePath(QStringLiteral("cible.mdb"));
    const QString shared = dir.filePath(QStringLiteral("ADD.quorv"));
    {
        Catalogue c;
        QVERIFY(c.open(from));
        const int s =
            *c.addSpell(QStringLiteral("ADD"), QStringLiteral("Soins"), rtf(QStringLiteral("S")));
        QVERIFY(c.addCharacterRecord(
            {QStringLiteral("ALDO"), QStringLiteral("ADD"), buildChosenList({s})}));
    }
    // Runs the program with its output channels merged, waits up to 120,000 ms, and returns the
    // exit code, or −1 unless the program exited normally.
    auto run = [](const QStringList &arguments, QString *out) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(QUORV_PROGRAM), arguments);
        p.waitForFinished(120000);
        *out = QString::fromUtf8(p.readAll()).trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    QCOMPARE(run({QStringLiteral("--catalogue"), from, QStringLiteral("--export-game"),
                  QStringLiteral("ADD"), shared, QStringLiteral("--with-characters")},
                 &out),
             0);
    QCOMPARE(out, QStringLiteral("Jeu «\u00A0ADD\u00A0» exporté dans «\u00A0%1\u00A0» : 1 sort, "
                                 "1 personnage.")
                      .arg(shared));
    // The first import exits 0. The second exits 1 because PARTAGÉ now exists, and out keeps its
    // message.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(run({QStringLiteral("--catalogue"), to, QStringLiteral("--import-game"), shared,
                      QStringLiteral("--as"), QStringLiteral("partagé")},
                     &out),
                 i);
    QCOMPARE(out, QStringLiteral("Le jeu «\u00A0ADD\u00A0» n'a pas été importé ; le catalogue n'a "
                                 "pas changé.\nLe jeu «\u00A0PARTAGÉ\u00A0» existe déjà dans le "
                                 "catalogue."));
    // With --merge skip, the spell and ALDO are both already there, so nothing is added and the
    // run still exits 0.
    QCOMPARE(run({QStringLiteral("--catalogue"), to, QStringLiteral("--import-game"), shared,
                  QStringLiteral("--as"), QStringLiteral("partagé"), QStringLiteral("--merge"),
                  QStringLiteral("skip")},
                 &out),
             0);
    QCOMPARE(out, QStringLiteral("Jeu «\u00A0PARTAGÉ\u00A0» importé.\nSorts : 0 sort ajouté, 1 "
                                 "laissé de côté.\nPersonnages : 0 personnage ajouté, 1 laissé "
                                 "de côté."));
    // The catalogue itself is no source.
    QCOMPARE(run({QStringLiteral("--catalogue"), to, QStringLiteral("--import-game"), to}, &out),
             1);
    QCOMPARE(out, QStringLiteral("Le fichier «\u00A0%1\u00A0» est le catalogue ouvert : un jeu "
                                 "s'importe d'un autre catalogue.")
                      .arg(to));
    // ALDO, brought in by the first import, still knows Soins after the later runs.
    Catalogue result;
    QVERIFY(result.open(to, Catalogue::OpenMode::ReadOnly));
    QCOMPARE(knownBy(result, QStringLiteral("ALDO")), QStringList{QStringLiteral("Soins")});
}

QTEST_GUILESS_MAIN(tst_GameTransfer)
#include "tst_game_transfer.moc"

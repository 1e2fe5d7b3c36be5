/*
 * Tests the reader for old Jet 3 Access catalogues, and the conversion that replaces one with a
 * new catalogue while keeping the old file beside it. The Jet 3 fixture builds files from JSON
 * layouts. dump flattens every read into text lines, which are compared line by line with the
 * lines expected from the layout, for both the Access reader and the converted catalogue. Each
 * test works in a fresh temporary folder. Failing paths are checked through fileDigest and the
 * folder listing to leave the Access file byte for byte and add no file. Disk-full,
 * read-only-folder and failing-rename cases come from file-size limits, permissions and an
 * injected rename function.
 */
#include "../support/jet3_fixture.h"
#include "../support/result_testing.h"

#include "store/access/access_catalogue.h"
#include "store/access/access_conversion.h"
#include "store/access/catalogue_file_copy.h"
#include "store/catalogue.h"
#include "store/catalogue_copy.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace quorv;
using namespace quorv::testing;

namespace
{

// Every record of a source as one readable line each, spells then characters.
QStringList dump(CatalogueSource &source)
{
    QStringList lines;
    // Each callback returns true to keep reading. Both reads run even when the first fails, so
    // every readable record still shows in the comparison.
    const Result<void> spells = source.readSpells([&](const SpellRecord &s) {
        lines << QStringLiteral("sort %1 [%2] [%3] [%4]")
                     .arg(QString::number(s.num), s.game, s.name, s.description);
        return true;
    });
    const Result<void> characters = source.readCharacters([&](const CharacterRecord &c) {
        lines << QStringLiteral("perso [%1] [%2] [%3]").arg(c.name, c.game, c.chosen);
        return true;
    });
    // One ERREUR line at the end makes any failure show up as a line difference. When both reads
    // fail, the characters' message is the one shown.
    if (!spells || !characters)
        lines << QStringLiteral("ERREUR ") + (characters ? spells.message() : characters.message());
    return lines;
}

// The same lines from a description given to make-jet3.py: NULL reads as the empty text.
QStringList expected(const QJsonObject &layout)
{
    QStringList lines;
    for (const QJsonValue &table : layout.value("tables").toArray()) {
        // A table named Quorv gives spell lines; the rows of any other table are read as
        // characters through Perso, Jeu and Choisis.
        const bool spells = table["name"].toString() == "Quorv";
        for (const QJsonValue &row : table["rows"].toArray()) {
            // toString on a JSON null gives an empty string, which is how a NULL field matches the
            // empty text the reader returns.
            if (spells)
                lines << QStringLiteral("sort %1 [%2] [%3] [%4]")
                             .arg(QString::number(row["Num"].toInt()), row["Jeu"].toString(),
                                  row["Nom"].toString(), row["Description"].toString());
            else
                lines << QStringLiteral("perso [%1] [%2] [%3]")
                             .arg(row["Perso"].toString(), row["Jeu"].toString(),
                                  row["Choisis"].toString());
        }
    }
    return lines;
}

// Compares two long lists and names the first line that differs, briefly.
QString firstDifference(const QStringList &got, const QStringList &want)
{
    // Only the first 120 characters of each differing line are shown, since descriptions run to
    // 65000 characters. An empty result means the lists are equal.
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i])
            return QStringLiteral("line %1: got %2… want %3…")
                .arg(QString::number(i), got[i].left(120), want[i].left(120));
    if (got.size() != want.size())
        return QStringLiteral("got %1 lines, want %2")
            .arg(QString::number(got.size()), QString::number(want.size()));
    return QString();
}

// A description of exactly length characters of French RTF, different for every spell.
QString frenchRtf(int num, int length)
{
    const QString head =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                       "\\pard\\f0\\fs20 ");
    const QString para =
        QStringLiteral("Sort n° %1 de l'Éveillé : dégâts «\u00A03d6\u00A0», portée 20 mètres ; "
                       "l'œuvre d'Anaïs et de Zoë… c\\'e9l\\'e8bre.\\par\r\n")
            .arg(num);
    QString text = head;
    // Repeats the paragraph until the text reaches length - 1 characters, cuts it there and closes
    // it with one brace, so the result is exactly length characters. Length 1 gives just "}";
    // length 63 gives 62 characters of header plus the brace.
    while (text.size() < length - 1)
        text += para;
    text.truncate(length - 1);
    text += QLatin1Char('}');
    return text.left(length);
}

// Lowers the largest file this process may write, as a full disk would stop it.
class FileSizeLimit
{
public:
    // Saves the current limit and SIGXFSZ handler, then ignores the signal so an oversized write
    // returns an error instead of ending the process. It then lowers only the soft limit, and ok
    // reports whether setrlimit accepted it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Puts the limit and handler back when the scope ends, so later tests write without the cap.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    // The handler that was in place before, given back to std::signal on destruction.
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

class TestAccessCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths lookups to test-only locations rather than the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup() { m_dir.reset(); }

    void readsTheExampleCatalogue();
    void readsEveryValueAsStored_data();
    void readsEveryValueAsStored();
    void numbersTheOldProgramGaveAreNeverGivenAgain();
    void otherFilesAreRefusedUntouched_data();
    void otherFilesAreRefusedUntouched();
    void tenThousandSpellsAreConvertedWhole();
    void conversionKeepsTheOldFileBeside();
    void backupNameNeverTakesAnExistingFile_data();
    void backupNameNeverTakesAnExistingFile();
    void conversionOfAnotherSchemaChangesNothing();
    void diskFullHalfWayLeavesTheOldFileAlone();
    void failureDuringTheSwapPutsTheOldFileBack_data();
    void failureDuringTheSwapPutsTheOldFileBack();
    void readOnlyFolderLeavesTheOldFileAlone();
    void fileCopyReadsAnAccessSourceUntouched();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList filesInFolder() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAccessCatalogue::init()
{
    // A new folder for each test function and data row, so filesInFolder sees only that run's
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestAccessCatalogue::readsTheExampleCatalogue()
{
    QCOMPARE(writeJet3Example(path("quorv.mdb")), QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));
    AccessCatalogue old;
    QVERIFY(AccessCatalogue::isAccessFile(path("quorv.mdb")));
    QUORV_VERIFY_OK(old.open(path("quorv.mdb")));
    const QStringList want = expected(jet3ExampleLayout());
    // Nine lines: the example holds 5 spells and 4 characters, the same counts that the file-copy
    // report below gives.
    QCOMPARE(want.size(), 9);
    const QStringList got = dump(old);
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
    // The table's auto-number counter.
    QCOMPARE(old.highestNumberGiven(), 7);
    // Reading twice gives the same records: each read starts from the first row.
    QCOMPARE(dump(old), got);
    // The digest after open and both reads equals the one taken before, so reading left the file's
    // bytes as they were.
    QCOMPARE(fileDigest(path("quorv.mdb")), before);
}

void TestAccessCatalogue::readsEveryValueAsStored_data()
{
    QTest::addColumn<QList<Jet3Spell>>("spells");
    QTest::addColumn<QList<Jet3Character>>("characters");

    // One string with apostrophes, a dash, no-break spaces and accents, placed in game, name,
    // description and character fields alike.
    const QString apostrophes =
        QStringLiteral("L'Œil d'Hélène — «\u00A0où ç'a été\u00A0» ; à l'aube");
    QTest::newRow("apostrophes and accents in every field")
        << QList<Jet3Spell>{{1, apostrophes, apostrophes, "{\\rtf1 " + apostrophes + "}"},
                            {2, "JEU D'ÉTÉ", "Éclair d'août", "l'été, à Noël, où ?"}}
        << QList<Jet3Character>{{"GAËTAN L'ANCIEN", apostrophes, "0001,0002,"},
                                {"D'ARTAGNAN", "JEU D'ÉTÉ", "0002,"}};
    // std::nullopt writes a NULL field; expected() reads NULL as empty, so NULL and empty must
    // produce the same line.
    QTest::newRow("empty and NULL texts read as empty")
        << QList<Jet3Spell>{{1, "JEU", "Vide", ""},
                            {2, "JEU", "Nul", std::nullopt},
                            {3, std::nullopt, std::nullopt, std::nullopt},
                            {4, "", "", ""}}
        << QList<Jet3Character>{{"A", "JEU", ""},
                                {"B", "JEU", std::nullopt},
                                {std::nullopt, std::nullopt, std::nullopt}};
    // Spells are numbered 1 to 11 in the order of the lengths, each name giving its length; spell
    // 4, for example, is Long de 65. The character's list is "0001," repeated 2000 times, i.e.
    // 10000 characters.
    QList<Jet3Spell> lengths;
    int num = 0;
    // In the row, in one long-value row, across pages of long values.
    for (const int length : {1, 63, 64, 65, 2031, 2032, 2033, 4064, 4065, 40000, 65000})
        lengths.append(
            {++num, "JEU", QStringLiteral("Long de %1").arg(length), frenchRtf(num, length)});
    QTest::newRow("long texts on both sides of each page boundary, up to 65000 characters")
        << lengths << QList<Jet3Character>{{"A", "JEU", QString("0001,").repeated(2000)}};
    // Lower-case, over-long and space-padded values must come back exactly as stored, spaces and
    // case included.
    QTest::newRow("names the old program let through are kept as they are")
        << QList<Jet3Spell>{{1, "un jeu en minuscules de plus de vingt", "  espaces autour  ", "x"}}
        << QList<Jet3Character>{{"personnage au nom bien trop long",
                                 "un jeu en minuscules de "
                                 "plus de vingt",
                                 "7,0001,,abc,"}};
    // Characters outside Latin-1 that code page 1252 still encodes must come back as the same
    // Unicode characters.
    QTest::newRow("characters of code page 1252 beyond Latin-1")
        << QList<Jet3Spell>{{1, "€ ‚ƒ„…†‡ˆ‰Š‹ŒŽ", "‘’“”•–—˜™š›œžŸ", "{\\rtf1 “Œuvre” – 5 €…}"}}
        << QList<Jet3Character>{{"ŒDIPE", "€", ""}};
    // Numbers 3, 17 and 12345 leave gaps, and the character also knows 9, which no spell carries;
    // both are kept as stored.
    QTest::newRow("numbering gaps and a character knowing a number no spell carries")
        << QList<Jet3Spell>{{3, "JEU", "Trois", "c"},
                            {17, "JEU", "Dix-sept", "d"},
                            {12345, "JEU", "Grand", "e"}}
        << QList<Jet3Character>{{"A", "JEU", "0003,0009,12345,"}};
}

void TestAccessCatalogue::readsEveryValueAsStored()
{
    QFETCH(QList<Jet3Spell>, spells);
    QFETCH(QList<Jet3Character>, characters);
    // The same layout writes the file and yields the expected lines, so the check covers exactly
    // what was written.
    const QJsonObject layout = catalogueLayout(spells, characters);
    QCOMPARE(writeJet3(path("quorv.mdb"), layout), QString());

    AccessCatalogue old;
    QUORV_VERIFY_OK(old.open(path("quorv.mdb")));
    const QStringList got = dump(old);
    const QStringList want = expected(layout);
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));

    // Converted, every value is the same in the new catalogue.
    Catalogue fresh;
    // new.mdb does not exist yet; copyCatalogue then pours every record read from the Access file
    // into it.
    QVERIFY(fresh.open(path("new.mdb")));
    QUORV_VERIFY_OK(copyCatalogue(old, fresh));
    const QStringList copied = dump(fresh);
    QVERIFY2(copied == want, qPrintable(firstDifference(copied, want)));
}

void TestAccessCatalogue::numbersTheOldProgramGaveAreNeverGivenAgain()
{
    QCOMPARE(writeJet3(path("quorv.mdb"), catalogueLayout({{1, "JEU", "Un", "a"},
                                                           {2, "JEU", "Deux", "b"},
                                                           {5, "JEU", "Cinq", "c"}},
                                                          {{"A", "JEU", "0002,"}})),
             QString());
    // The old program had given up to number 9 before the last spells were deleted:
    // the table definition (the page after MSysObjects') keeps that counter.
    {
        QFile f(path("quorv.mdb"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // 3 * 2048 = 6144 bytes. The first four bytes, the row count 3 and the counter 5 are
        // checked before patching, so the write lands on the table definition and not on other
        // data.
        const qint64 definition = 3 * 2048;
        QVERIFY(f.seek(definition));
        const QByteArray head = f.read(20);
        QCOMPARE(head.left(4), QByteArray("\x02\x01VC"));
        QCOMPARE(qFromLittleEndian<qint32>(head.constData() + 12), 3); // rows
        QCOMPARE(qFromLittleEndian<qint32>(head.constData() + 16), 5); // counter
        QVERIFY(f.seek(definition + 16));
        const char nine[4] = {9, 0, 0, 0};
        // Overwrites the counter at offset 16 with 9, written as a little-endian 32-bit value.
        QCOMPARE(f.write(nine, 4), 4);
    }
    AccessCatalogue old;
    QUORV_VERIFY_OK(old.open(path("quorv.mdb")));
    QCOMPARE(old.highestNumberGiven(), 9);

    const Result<AccessConversion> conversion =
        convertAccessCatalogue(path("quorv.mdb"), path("quorv-access.mdb"));
    QVERIFY2(conversion.ok(), qPrintable(failureOf(conversion)));
    Catalogue fresh;
    QVERIFY(fresh.open(path("quorv.mdb")));
    // The counter carries over: the next spell takes 10, after the 9 once given, not 6 after the
    // highest spell present (5).
    QCOMPARE(fresh.addSpell("JEU", "Nouveau", "{\\rtf1 n}"), 10);
}

void TestAccessCatalogue::otherFilesAreRefusedUntouched_data()
{
    QTest::addColumn<QByteArray>("layout"); // JSON, or raw bytes when not starting with '{'
    QTest::addColumn<QString>("why");

    QTest::newRow("another program's tables")
        << QByteArray(R"({"tables":[{"name":"Clients","columns":[{"name":"Id","type":"long"},)"
                      R"({"name":"Nom","type":"text"}],"rows":[[1,"Dupont"]]}]})")
        << "c'est une base Microsoft Access, mais pas un catalogue de QUORV (la table "
           "«\u00A0Quorv\u00A0» "
           "n'y est pas)";
    QTest::newRow("spells without characters")
        << QByteArray(R"({"tables":[{"name":"Quorv","columns":[{"name":"Num","type":"long"},)"
                      R"({"name":"Jeu","type":"text"},{"name":"Nom","type":"text"},)"
                      R"({"name":"Description","type":"memo"}],"rows":[]}]})")
        << "c'est une base Microsoft Access, mais pas un catalogue de QUORV (la table "
           "«\u00A0Personnages\u00A0» n'y est pas)";
    QTest::newRow("a field missing")
        << QByteArray(R"({"tables":[{"name":"Quorv","columns":[{"name":"Num","type":"long"},)"
                      R"({"name":"Jeu","type":"text"},{"name":"Nom","type":"text"}],"rows":[]},)"
                      R"({"name":"Personnages","columns":[{"name":"Perso","type":"text"},)"
                      R"({"name":"Jeu","type":"text"},{"name":"Choisis","type":"memo"}]}]})")
        << "c'est une base Microsoft Access, mais pas un catalogue de QUORV (le champ "
           "«\u00A0Description\u00A0» manque à la table «\u00A0Quorv\u00A0»)";
    QTest::newRow("a number stored as text")
        << QByteArray(R"({"tables":[{"name":"Quorv","columns":[{"name":"Num","type":"text"},)"
                      R"({"name":"Jeu","type":"text"},{"name":"Nom","type":"text"},)"
                      R"({"name":"Description","type":"memo"}],"rows":[]},)"
                      R"({"name":"Personnages","columns":[{"name":"Perso","type":"text"},)"
                      R"({"name":"Jeu","type":"text"},{"name":"Choisis","type":"memo"}]}]})")
        << "c'est une base Microsoft Access, mais pas un catalogue de QUORV (le champ "
           "«\u00A0Num\u00A0» de "
           "la table «\u00A0Quorv\u00A0» n'est pas du type attendu)";
    // 2048 zero bytes with the Jet header text at bytes 4 to 18: the file passes as Access by its
    // header but has nothing readable behind it.
    QByteArray jetHeader(2048, '\0');
    jetHeader.replace(4, 15, "Standard Jet DB");
    QTest::newRow("an Access header on nothing")
        << jetHeader << "la base Microsoft Access est illisible ou endommagée";
    // The 16-byte SQLite header; the explicit length keeps its final zero byte.
    QTest::newRow("not an Access file")
        << QByteArray("SQLite format 3\0", 16) << "ce n'est pas une base Microsoft Access";
}

void TestAccessCatalogue::otherFilesAreRefusedUntouched()
{
    QFETCH(QByteArray, layout);
    QFETCH(QString, why);
    // Rows beginning with '{' are JSON layouts written as Jet 3 files; other rows are written to
    // the file raw, byte for byte.
    if (layout.startsWith('{')) {
        QCOMPARE(writeJet3(path("quorv.mdb"), QJsonDocument::fromJson(layout).object()), QString());
    } else {
        QFile f(path("quorv.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(layout);
    }
    const QByteArray before = fileDigest(path("quorv.mdb"));

    AccessCatalogue old;
    const Result<void> opened = old.open(path("quorv.mdb"));
    QVERIFY(!opened);
    // Every refusal uses the same frame, the path between guillemets, a colon and the row's reason
    // followed by a full stop.
    QCOMPARE(opened.message(), "Impossible de lire le catalogue «\u00A0" +
                                  QDir::toNativeSeparators(path("quorv.mdb")) + "\u00A0» : " + why +
                                  ".");
    QCOMPARE(fileDigest(path("quorv.mdb")), before);
    // The listing shows that no backup or partial catalogue appeared next to the refused file.
    QCOMPARE(filesInFolder(), QStringList{"quorv.mdb"});
}

void TestAccessCatalogue::tenThousandSpellsAreConvertedWhole()
{
    // 10000 spells, numbers with gaps, descriptions of French RTF up to 65000
    // characters, some empty or NULL; characters that know spells, some lost.
    QList<Jet3Spell> spells;
    for (int i = 1; i <= 10000; ++i) {
        // Numbers are 2i, plus 1 when i is a multiple of 7, so they leave gaps yet never repeat: i
        // = 6 gives 12, i = 7 gives 15, i = 8 gives 16, and the largest is 20000.
        const int num = i * 2 + (i % 7 == 0 ? 1 : 0);
        Field description;
        // Every 97th description is NULL and every other 89th is empty. Every 500th reaches 65000
        // characters, and the rest run from 200 to 3199 characters.
        if (i % 97 == 0)
            description = std::nullopt;
        else if (i % 89 == 0)
            description = QString();
        else
            description = frenchRtf(num, i % 500 == 0 ? 65000 : 200 + (i * 37) % 3000);
        spells.append({num, QStringLiteral("JEU %1 D'ÉTÉ").arg(i % 12),
                       QStringLiteral("Sort d'Éole n° %1").arg(i), description});
    }
    QList<Jet3Character> characters;
    // Character c knows 2c+2 and 2c+4, padded to four digits, and 99999, above every spell number;
    // c = 0 knows 0002,0004,99999. Some of the padded numbers, such as 0014, fall in the gaps.
    for (int c = 0; c < 300; ++c)
        characters.append({QStringLiteral("PERSO %1 L'ÉLU").arg(c),
                           QStringLiteral("JEU %1 D'ÉTÉ").arg(c % 12),
                           QStringLiteral("%1,%2,99999,")
                               .arg(c * 2 + 2, 4, 10, QLatin1Char('0'))
                               .arg(c * 2 + 4, 4, 10, QLatin1Char('0'))});
    const QJsonObject layout = catalogueLayout(spells, characters);
    QCOMPARE(writeJet3(path("quorv.mdb"), layout), QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));

    const Result<AccessConversion> conversion =
        convertAccessCatalogue(path("quorv.mdb"), accessBackupPath(path("quorv.mdb")));
    QVERIFY2(conversion.ok(), qPrintable(failureOf(conversion)));
    QCOMPARE(conversion->count.spells, 10000);
    QCOMPARE(conversion->count.characters, 300);
    QCOMPARE(fileDigest(path("quorv-access.mdb")), before);

    Catalogue fresh;
    QUORV_VERIFY_OK(fresh.open(path("quorv.mdb")));
    const QStringList got = dump(fresh);
    const QStringList want = expected(layout);
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
    // The lists read from it: a character's spells, the lost number giving nothing.
    QCOMPARE(fresh.resolve({"0002", "0004", "99999"}),
             (QList<SpellRef>{{2, "Sort d'Éole n° 1"}, {4, "Sort d'Éole n° 2"}}));
    QCOMPARE(fresh.spellCount(), 10000);
    // A new spell takes a number no character has ever known.
    QCOMPARE(fresh.addSpell("JEU 0 D'ÉTÉ", "Nouveau", "{\\rtf1 n}"), 100000);
}

void TestAccessCatalogue::conversionKeepsTheOldFileBeside()
{
    QCOMPARE(writeJet3Example(path("quorv.mdb")), QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));

    const Result<AccessConversion> conversion =
        convertAccessCatalogue(path("quorv.mdb"), path("quorv-access.mdb"));
    QVERIFY2(conversion.ok(), qPrintable(failureOf(conversion)));
    QCOMPARE(conversion->backupPath, path("quorv-access.mdb"));
    // After the swap, the new catalogue sits under the old name and the Access bytes under the
    // backup name, with nothing else in the folder.
    QCOMPARE(filesInFolder(), (QStringList{"quorv-access.mdb", "quorv.mdb"}));
    QCOMPARE(fileDigest(path("quorv-access.mdb")), before);
    QVERIFY(!AccessCatalogue::isAccessFile(path("quorv.mdb")));

    Catalogue fresh;
    QUORV_VERIFY_OK(fresh.open(path("quorv.mdb")));
    const QStringList got = dump(fresh);
    const QStringList want = expected(jet3ExampleLayout());
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
    QCOMPARE(fresh.games(),
             (QStringList{"Forêt d'Émeraude", "L'ÉPÉE", "Les Chroniques d'Outre-Mer"}));
    // 8 follows the counter of 7 that highestNumberGiven reported for the example.
    QCOMPARE(fresh.addSpell("L'ÉPÉE", "Nouveau", "{\\rtf1 n}"), 8);
}

void TestAccessCatalogue::backupNameNeverTakesAnExistingFile_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("backup");
    // The backup name puts -access before the last suffix, then -2, -3 and so on while the name is
    // taken. sorts.v2.mdb shows that only the last dot counts, and jeu%1 must keep its percent
    // sign as it is.
    QTest::newRow("the usual name") << "quorv.mdb" << QStringList{} << "quorv-access.mdb";
    QTest::newRow("the usual name is taken")
        << "quorv.mdb" << QStringList{"quorv-access.mdb"} << "quorv-access-2.mdb";
    QTest::newRow("two names are taken")
        << "quorv.mdb" << QStringList{"quorv-access.mdb", "quorv-access-2.mdb"}
        << "quorv-access-3.mdb";
    QTest::newRow("another catalogue name")
        << "sorts.v2.mdb" << QStringList{} << "sorts.v2-access.mdb";
    QTest::newRow("no suffix") << "catalogue" << QStringList{} << "catalogue-access";
    QTest::newRow("a name with a percent sign")
        << "jeu%1.mdb" << QStringList{"jeu%1-access.mdb"} << "jeu%1-access-2.mdb";
}

void TestAccessCatalogue::backupNameNeverTakesAnExistingFile()
{
    QFETCH(QString, catalogue);
    QFETCH(QStringList, existing);
    QFETCH(QString, backup);
    for (const QString &name : existing) {
        // Opening for writing creates an empty file; only its existence matters.
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(accessBackupPath(path(catalogue)), path(backup));
}

void TestAccessCatalogue::conversionOfAnotherSchemaChangesNothing()
{
    QCOMPARE(
        writeJet3(path("quorv.mdb"),
                  QJsonDocument::fromJson(
                      R"({"tables":[{"name":"Clients","columns":[{"name":"Id","type":"long"}]}]})")
                      .object()),
        QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));
    const Result<AccessConversion> conversion =
        convertAccessCatalogue(path("quorv.mdb"), path("quorv-access.mdb"));
    QVERIFY(!conversion.ok());
    // The failure has two lines: that nothing was converted, then the reader's own refusal.
    QCOMPARE(failureOf(conversion),
             "Le catalogue «\u00A0" + QDir::toNativeSeparators(path("quorv.mdb")) +
                 "\u00A0» n'a pas été converti ; il est resté tel quel.\nImpossible de lire le "
                 "catalogue «\u00A0" +
                 QDir::toNativeSeparators(path("quorv.mdb")) +
                 "\u00A0» : c'est une base Microsoft Access, mais pas un catalogue de QUORV (la "
                 "table «\u00A0Quorv\u00A0» n'y est pas).");
    QCOMPARE(filesInFolder(), QStringList{"quorv.mdb"});
    QCOMPARE(fileDigest(path("quorv.mdb")), before);
}

void TestAccessCatalogue::diskFullHalfWayLeavesTheOldFileAlone()
{
    QList<Jet3Spell> spells;
    for (int num = 1; num <= 40; ++num)
        spells.append({num, "JEU", QStringLiteral("Sort %1").arg(num), frenchRtf(num, 20000)});
    QCOMPARE(writeJet3(path("quorv.mdb"), catalogueLayout(spells, {{"A", "JEU", "0001,"}})),
             QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));

    // Declared before the limited scope so the result can be checked after the limit is lifted.
    Result<AccessConversion> conversion = Failure{};
    {
        // The new catalogue needs some 800 KB; the disk takes 256 KB of it.
        FileSizeLimit full(256 * 1024);
        QVERIFY(full.ok());
        conversion = convertAccessCatalogue(path("quorv.mdb"), path("quorv-access.mdb"));
    }
    QVERIFY(!conversion.ok());
    const QString head =
        "Le catalogue «\u00A0" + QDir::toNativeSeparators(path("quorv.mdb")) +
        "\u00A0» n'a pas été converti ; il est resté tel quel.\nLe catalogue «\u00A0" +
        QDir::toNativeSeparators(path("quorv.mdb")) + "\u00A0» : ";
    // Only the head is fixed; the wording of the disk error after the colon is not checked.
    QVERIFY2(failureOf(conversion).startsWith(head), qPrintable(failureOf(conversion)));
    QCOMPARE(filesInFolder(), QStringList{"quorv.mdb"});
    QCOMPARE(fileDigest(path("quorv.mdb")), before);
    QVERIFY(AccessCatalogue::isAccessFile(path("quorv.mdb")));
}

void TestAccessCatalogue::failureDuringTheSwapPutsTheOldFileBack_data()
{
    QTest::addColumn<QList<int>>("failing"); // renames of the swap that fail, counted from 1
    QTest::addColumn<QString>("oldFileAt");   // where the old file is afterwards
    QTest::addColumn<QString>("why");         // the message's last line
    // As the rows' names and messages describe, rename 1 moves the old file aside, rename 2 puts
    // the new catalogue in its place and rename 3 brings the old file back.
    QTest::newRow("moving the old file aside fails")
        << QList<int>{1} << "quorv.mdb"
        << "L'ancien catalogue ne peut pas être renommé en «\u00A0%1\u00A0».";
    QTest::newRow("putting the new file in its place fails: the old one comes back")
        << QList<int>{2} << "quorv.mdb"
        << "Le nouveau catalogue n'a pas pu prendre la place de l'ancien.";
    QTest::newRow("the old one cannot come back either: it stays whole under the other name")
        << QList<int>{2, 3} << "quorv-access.mdb"
        << "Le nouveau catalogue n'a pas pu prendre sa place ; l'ancien, intact, est sous le "
           "nom «\u00A0%1\u00A0».";
}

// All or nothing: whichever rename of the swap fails, the old file keeps every byte and
// no half-made catalogue is left.
void TestAccessCatalogue::failureDuringTheSwapPutsTheOldFileBack()
{
    QFETCH(QList<int>, failing);
    QFETCH(QString, oldFileAt);
    QFETCH(QString, why);
    QCOMPARE(writeJet3Example(path("quorv.mdb")), QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));
    int renames = 0;
    QStringList attempted;
    const Result<AccessConversion> conversion = convertAccessCatalogue(
        path("quorv.mdb"), path("quorv-access.mdb"), [&](const QString &from, const QString &to) {
            attempted << QFileInfo(from).fileName().section(u'-', 0, 0) + u'>' +
                             QFileInfo(to).fileName();
            if (failing.contains(++renames))
                return false;
            return QFile::rename(from, to);
        });
    QVERIFY(!conversion.ok());
    // Expected call counts: {1} stops after 1; {2} fails and then the old file comes back, so 3;
    // {2, 3} stops after 3.
    QCOMPARE(renames, failing.last() + (failing == QList<int>{2} ? 1 : 0));
    // Rows whose message names a file get the backup path, with native separators, in place of %1.
    QVERIFY2(failureOf(conversion).endsWith(
                 why.contains(QLatin1String("%1"))
                     ? why.arg(QDir::toNativeSeparators(path("quorv-access.mdb")))
                     : why),
             qPrintable(failureOf(conversion) + u'\n' + attempted.join(u' ')));
    // In every row only one file remains: the Access file under the row's name, with every
    // original byte.
    QCOMPARE(filesInFolder(), QStringList{oldFileAt});
    QCOMPARE(fileDigest(path(oldFileAt)), before);
    QVERIFY(AccessCatalogue::isAccessFile(path(oldFileAt)));
}

void TestAccessCatalogue::readOnlyFolderLeavesTheOldFileAlone()
{
    // Folder permissions do not bind root, so the write refusal would not happen.
    if (geteuid() == 0)
        QSKIP("the permissions of a folder do not hold for root");
    QVERIFY(QDir(m_dir->path()).mkdir("lecture-seule"));
    const QString folder = path("lecture-seule");
    const QString old = folder + "/quorv.mdb";
    QCOMPARE(writeJet3Example(old), QString());
    const QByteArray before = fileDigest(old);
    // Read and search only: the files in the folder can still be read, but none can be created or
    // renamed.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    const Result<AccessConversion> conversion = convertAccessCatalogue(old, accessBackupPath(old));
    // Write access is given back before any check, so a failing QVERIFY cannot leave a folder that
    // QTemporaryDir cannot delete.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!conversion.ok());
    QCOMPARE(failureOf(conversion),
             "Le catalogue «\u00A0" + QDir::toNativeSeparators(old) +
                 "\u00A0» n'a pas été converti ; il est resté tel quel.\nSon "
                 "dossier «\u00A0" +
                 QDir::toNativeSeparators(folder) +
                 "\u00A0» n'accepte pas d'écriture : le nouveau catalogue ne peut "
                 "pas y être créé.");
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"quorv.mdb"});
    QCOMPARE(fileDigest(old), before);
}

void TestAccessCatalogue::fileCopyReadsAnAccessSourceUntouched()
{
    QCOMPARE(writeJet3Example(path("quorv.mdb")), QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));
    // copyCatalogueFile reads the Access file as a source and writes copie.mdb; its report gives
    // the example's 5 spells and 4 characters.
    const Result<QString> result = copyCatalogueFile(path("quorv.mdb"), path("copie.mdb"));
    QVERIFY2(result.ok(), qPrintable(reportOf(result)));
    QCOMPARE(reportOf(result), "Catalogue «\u00A0" + QDir::toNativeSeparators(path("quorv.mdb")) +
                                 "\u00A0» copié dans «\u00A0" +
                                 QDir::toNativeSeparators(path("copie.mdb")) +
                                 "\u00A0» : 5 sorts, 4 personnages.");
    QCOMPARE(fileDigest(path("quorv.mdb")), before);
    QCOMPARE(filesInFolder(), (QStringList{"copie.mdb", "quorv.mdb"}));
    Catalogue copy;
    QVERIFY(copy.open(path("copie.mdb")));
    // The copy must hold the same lines as the layout, so the copy keeps every value of the Access
    // source.
    const QStringList got = dump(copy);
    const QStringList want = expected(jet3ExampleLayout());
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
}

QTEST_GUILESS_MAIN(TestAccessCatalogue)
#include "tst_access_catalogue.moc"

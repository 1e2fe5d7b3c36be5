#include "../support/jet3_fixture.h"
#include "../support/result_testing.h"

#include "store/access/access_catalogue.h"
#include "store/access/access_conversion.h"
#include "store/access/catalogue_file_copy.h"
#include "store/catalogue.h"
#include "store/catalogue_copy.h"
#include "store/file_safety.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/wait.h>
#include <unistd.h>

using namespace quorv;
using namespace quorv::testing;

// Damaged copies of a valid catalogue: each is the file make-jet3.py writes, with
// a few bytes changed where a bad sector or an interrupted copy changes them. The
// bytes are found in the file by the layout of Jet 3 pages, not by fixed offsets.
namespace
{

constexpr qsizetype kPage = 2048;

enum class Damage {
    TextEndsBeforeItStarts,
    TextRunsPastItsPage,
    LongTextAnnouncesAGigabyte,
    LongTextChainPointsToItself,
    LongTextChainLeavesTheFile,
    SpellTablePageListEmpty,
    TableOfTablesPageListEmpty,
    RowTableOfADataPageRunsOff,
};

quint16 u16(const QByteArray &f, qsizetype at)
{
    return qFromLittleEndian<quint16>(f.constData() + at);
}
quint32 u32(const QByteArray &f, qsizetype at)
{
    return qFromLittleEndian<quint32>(f.constData() + at);
}
void put16(QByteArray &f, qsizetype at, quint16 v)
{
    qToLittleEndian(v, f.data() + at);
}
void put32(QByteArray &f, qsizetype at, quint32 v)
{
    qToLittleEndian(v, f.data() + at);
}

// A row of a page: where the page starts, the row's number, its first and last byte.
struct Row {
    qsizetype page = -1;
    int number = -1;
    qsizetype first = 0;
    qsizetype last = 0;
};

Row rowAt(const QByteArray &f, qsizetype page, int number)
{
    const qsizetype start = page + (u16(f, page + 10 + 2 * number) & 0x1fff);
    const qsizetype end =
        number == 0 ? page + kPage : page + (u16(f, page + 10 + 2 * (number - 1)) & 0x1fff);
    return {page, number, start, end - 1};
}

// The row of a data page that holds the marker.
Row rowHolding(const QByteArray &f, const QByteArray &marker)
{
    const qsizetype at = f.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype page = at / kPage * kPage;
    for (int r = 0; r < u16(f, page + 8); ++r) {
        const Row row = rowAt(f, page, r);
        if (at >= row.first && at <= row.last)
            return row;
    }
    return {};
}

// The row a long-value pointer (page << 8 | row) names.
Row rowNamed(const QByteArray &f, quint32 pgRow)
{
    return rowAt(f, qsizetype(pgRow >> 8) * kPage, int(pgRow & 0xff));
}

// Where the places of a short row's variable columns are kept, from its end: the
// null mask (one byte for four columns), the count, then one byte per place.
qsizetype variablePlace(const Row &row, int column)
{
    return row.last - 2 - column;
}

// Where the long-text header of a spell's description starts.
qsizetype descriptionAt(const QByteArray &f, const Row &row)
{
    return row.first + quint8(f[variablePlace(row, 2)]);
}

// Empties the row a table definition names as its list of pages; returns that
// row's pointer.
quint32 emptyPageList(QByteArray &f, qsizetype definition)
{
    const quint32 pointer = u32(f, definition + 35);
    const Row map = rowNamed(f, pointer);
    put16(f, map.page + 10 + 2 * map.number, quint16(map.last + 1 - map.page));
    return pointer;
}

// The definition page of a table, found by one of its column names.
qsizetype definitionPage(const QByteArray &f, const QByteArray &columnName)
{
    for (qsizetype page = kPage; page + kPage <= f.size(); page += kPage)
        if (f[page] == 0x02 && f.mid(page, kPage).contains(columnName))
            return page;
    return -1;
}

// Changes the bytes; false when the file does not have the expected layout.
bool damage(QByteArray &f, Damage what)
{
    const Row shortRow = rowHolding(f, "NomCourt");
    const Row longRow = rowHolding(f, "NomLong");
    if (shortRow.page < 0 || longRow.page < 0 || shortRow.last - shortRow.first > 250 ||
        longRow.last - longRow.first > 250)
        return false;
    switch (what) {
    case Damage::TextEndsBeforeItStarts: {
        // The name's end placed three bytes before its start.
        const quint8 start = quint8(f[variablePlace(shortRow, 1)]);
        f[variablePlace(shortRow, 2)] = char(start - 3);
        return start >= 3;
    }
    case Damage::TextRunsPastItsPage:
        // The end of the last text placed 255 bytes after the row's start: past
        // the page, for the first row of a page is at its end.
        if (shortRow.number != 0)
            return false;
        f[variablePlace(shortRow, 3)] = char(0xff);
        return true;
    case Damage::LongTextAnnouncesAGigabyte:
        put32(f, descriptionAt(f, longRow), 0x3fffffff);
        return true;
    case Damage::LongTextChainPointsToItself: {
        // The first row of the chain cut to its 4 bytes of pointer, which names it.
        const quint32 first = u32(f, descriptionAt(f, longRow) + 4);
        const Row row = rowNamed(f, first);
        put16(f, row.page + 10 + 2 * row.number, quint16(row.last - 3 - row.page));
        put32(f, row.last - 3, first);
        return true;
    }
    case Damage::LongTextChainLeavesTheFile:
        put32(f, descriptionAt(f, longRow) + 4, quint32(0x7fff00));
        return true;
    case Damage::SpellTablePageListEmpty: {
        const qsizetype definition = definitionPage(f, "Description");
        if (definition < 0)
            return false;
        emptyPageList(f, definition);
        return true;
    }
    case Damage::TableOfTablesPageListEmpty: {
        // The table of tables made to name an empty row (not the first of its
        // page, which the library refuses by itself) as its list of pages.
        const qsizetype definition = definitionPage(f, "Description");
        if (definition < 0)
            return false;
        const quint32 empty = emptyPageList(f, definition);
        put32(f, 2 * kPage + 35, empty);
        return (empty & 0xff) != 0;
    }
    case Damage::RowTableOfADataPageRunsOff:
        // A data page announcing far more rows than its table of places holds.
        put16(f, shortRow.page + 8, 0xfff0);
        return true;
    }
    return false;
}

QString longRtf(int length)
{
    QString text = QStringLiteral("{\\rtf1\\ansi Sort : dégâts, portée ; l'œuvre… ");
    while (text.size() < length - 1)
        text += QStringLiteral("encore du texte. ");
    return text.left(length - 1) + QLatin1Char('}');
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestAccessDamage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup() { m_dir.reset(); }

    void damagedFileIsRefusedNamingTheDamage_data();
    void damagedFileIsRefusedNamingTheDamage();
    void readingPastItsMemoryIsRefused();
    void readerSaysNothingOnTheTerminal();
    void spellNumberTwiceIsRefusedNamingIt();
    void workFilesLeftByAStoppedRunAreRemoved_data();
    void workFilesLeftByAStoppedRunAreRemoved();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList filesInFolder() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The valid catalogue the damaged ones are made from.
    QString writeValid(const QString &name)
    {
        return writeJet3(path(name),
                         catalogueLayout({{1, QStringLiteral("JEU"), QStringLiteral("NomCourt"),
                                           QStringLiteral("{\\rtf1 court}")},
                                          {2, QStringLiteral("JEU"), QStringLiteral("NomMoyen"),
                                           longRtf(900)},
                                          {3, QStringLiteral("JEU"), QStringLiteral("NomLong"),
                                           longRtf(5000)}},
                                         {{QStringLiteral("ARWEN"), QStringLiteral("JEU"),
                                           QStringLiteral("0001,0002,0003,")}}));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAccessDamage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestAccessDamage::damagedFileIsRefusedNamingTheDamage_data()
{
    QTest::addColumn<Damage>("what");
    QTest::addColumn<QString>("named");

    const QString description = QStringLiteral("le champ «\u00A0Description\u00A0» du sort numéro 3 "
                                               "est endommagé : ");
    QTest::newRow("a text whose end lies before its start")
        << Damage::TextEndsBeforeItStarts
        << "le champ «\u00A0Nom\u00A0» du sort numéro 1 est endommagé : sa place dans le "
           "fichier est hors de la page";
    QTest::newRow("a text running past its page")
        << Damage::TextRunsPastItsPage
        << "la table «\u00A0Quorv\u00A0» est endommagée (3 sorts annoncés, 2 lus)";
    QTest::newRow("a long text announcing a gigabyte")
        << Damage::LongTextAnnouncesAGigabyte
        << description + "sa longueur ne tient pas dans le fichier";
    QTest::newRow("a chain of long-text rows whose 4-byte row points to itself")
        << Damage::LongTextChainPointsToItself
        << description + "la suite de ses morceaux revient sur elle-même ou s'interrompt";
    QTest::newRow("a chain of long-text rows leaving the file")
        << Damage::LongTextChainLeavesTheFile
        << description + "sa place dans le fichier est hors de la page";
    QTest::newRow("the spells' table with an empty list of pages")
        << Damage::SpellTablePageListEmpty
        << "la définition de la table «\u00A0Quorv\u00A0» est endommagée";
    QTest::newRow("the table of tables with an empty list of pages")
        << Damage::TableOfTablesPageListEmpty << "la liste des tables du fichier est endommagée";
    QTest::newRow("a data page announcing more rows than it holds")
        << Damage::RowTableOfADataPageRunsOff << "Le sort numéro 0 y figure deux fois";
}

void TestAccessDamage::damagedFileIsRefusedNamingTheDamage()
{
    QFETCH(Damage, what);
    QFETCH(QString, named);
    QCOMPARE(writeValid(QStringLiteral("quorv.mdb")), QString());
    QByteArray bytes;
    {
        QFile f(path("quorv.mdb"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        bytes = f.readAll();
        QVERIFY2(damage(bytes, what), "the valid file does not have the expected layout");
        f.seek(0);
        f.write(bytes);
    }
    const QByteArray before = fileDigest(path("quorv.mdb"));

    const Result<AccessConversion> conversion =
        convertAccessCatalogue(path("quorv.mdb"), accessBackupPath(path("quorv.mdb")));
    QVERIFY(!conversion.ok());
    const QString head = QStringLiteral("Le catalogue «\u00A0%1\u00A0» est endommagé et n'a pas été "
                                        "converti ; il est resté tel quel.\n")
                             .arg(QDir::toNativeSeparators(path("quorv.mdb")));
    // Rows the library makes up from a damaged page read as records: the copy
    // refuses them by their numbers.
    if (what != Damage::RowTableOfADataPageRunsOff)
        QVERIFY2(failureOf(conversion).startsWith(head), qPrintable(failureOf(conversion)));
    QVERIFY2(failureOf(conversion).contains(named), qPrintable(failureOf(conversion)));
    // The old file is as it was, and nothing else is left beside it.
    QCOMPARE(fileDigest(path("quorv.mdb")), before);
    QCOMPARE(filesInFolder(), QStringList{"quorv.mdb"});

    // The same file copied from the command line's function: refused, nothing written.
    const Result<QString> copy = copyCatalogueFile(path("quorv.mdb"), path("copie.mdb"));
    QVERIFY(!copy.ok());
    QVERIFY2(reportOf(copy).contains(named), qPrintable(reportOf(copy)));
    QCOMPARE(filesInFolder(), QStringList{"quorv.mdb"});
}

void TestAccessDamage::readingPastItsMemoryIsRefused()
{
    // A description of 300 000 characters needs more than the megabyte allowed.
    QCOMPARE(writeJet3(path("quorv.mdb"),
                       catalogueLayout({{1, QStringLiteral("JEU"), QStringLiteral("Grand"),
                                         longRtf(300000)}},
                                       {})),
             QString());
    AccessCatalogue old;
    old.setLimits({10, qint64(1) << 20});
    const Result<void> opened = old.open(path("quorv.mdb"));
    bool refused = !opened;
    QString why = failureOf(opened);
    if (!refused) {
        Catalogue fresh;
        QVERIFY(fresh.open(path("nouveau.mdb")));
        const Result<CopyCount> copied = copyCatalogue(old, fresh);
        refused = !copied;
        why = failureOf(copied);
    }
    QVERIFY(refused);
    QVERIFY(old.damaged());
    // Whether the allocator stops it at once or it stalls, it ends the same way.
    QVERIFY2(why.startsWith(
                 QStringLiteral("Le catalogue «\u00A0%1\u00A0» est endommagé : sa lecture ")
                     .arg(QDir::toNativeSeparators(path("quorv.mdb")))),
             qPrintable(why));
    QVERIFY2(why.endsWith(QStringLiteral(", et la lecture a été abandonnée.")),
             qPrintable(why));

    // With the usual limits the same file reads whole.
    AccessCatalogue again;
    QUORV_VERIFY_OK(again.open(path("quorv.mdb")));
    int described = 0;
    QVERIFY(again.readSpells([&](const SpellRecord &s) {
        described = int(s.description.size());
        return true;
    }));
    QCOMPARE(described, 300000);
}

void TestAccessDamage::readerSaysNothingOnTheTerminal()
{
    // The reading library writes English lines of its own on damaged files; the
    // command line shows the French sentence alone.
    QCOMPARE(writeValid(QStringLiteral("quorv.mdb")), QString());
    QByteArray bytes;
    {
        QFile f(path("quorv.mdb"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        bytes = f.readAll();
        QVERIFY(damage(bytes, Damage::LongTextChainLeavesTheFile));
        f.seek(0);
        f.write(bytes);
    }
    QProcess program;
    program.start(QStringLiteral(QUORV_PROGRAM),
                  {QStringLiteral("--copy-catalogue"), path("quorv.mdb"), path("copie.mdb")});
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitCode(), 1);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("Le catalogue «\u00A0%1\u00A0» n'a pas été copié")
                                .arg(path("quorv.mdb"))),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("est endommagé")), qPrintable(err));
    // Two lines: the outcome, then the reason.
    QCOMPARE(err.count(QLatin1Char('\n')), 2);
    QCOMPARE(filesInFolder(), QStringList{"quorv.mdb"});
}

void TestAccessDamage::spellNumberTwiceIsRefusedNamingIt()
{
    QCOMPARE(writeJet3(path("quorv.mdb"),
                       catalogueLayout({{3, QStringLiteral("JEU"), QStringLiteral("Un"),
                                         QStringLiteral("{\\rtf1 a}")},
                                        {3, QStringLiteral("JEU"), QStringLiteral("Deux"),
                                         QStringLiteral("{\\rtf1 b}")}},
                                       {{QStringLiteral("ARWEN"), QStringLiteral("JEU"),
                                         QStringLiteral("0003,")}})),
             QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));
    const Result<AccessConversion> conversion =
        convertAccessCatalogue(path("quorv.mdb"), accessBackupPath(path("quorv.mdb")));
    QVERIFY(!conversion.ok());
    QCOMPARE(failureOf(conversion),
             QStringLiteral("Le catalogue «\u00A0%1\u00A0» n'a pas été converti ; il est resté tel "
                            "quel.\nLe sort numéro 3 y figure deux fois ; un catalogue QUORV ne "
                            "donne chaque numéro qu'à un sort.")
                 .arg(QDir::toNativeSeparators(path("quorv.mdb"))));
    QCOMPARE(fileDigest(path("quorv.mdb")), before);
    QCOMPARE(filesInFolder(), QStringList{"quorv.mdb"});
}

void TestAccessDamage::workFilesLeftByAStoppedRunAreRemoved_data()
{
    QTest::addColumn<QString>("name"); // %1: a process that has ended; %2: this one
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("removed");

    const QByteArray sqlite = QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0');
    const QByteArray journal = QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + QByteArray(20, 1);
    QTest::newRow("a conversion's work file") << ".quorv.mdb.conversion-%1-1" << sqlite << true;
    QTest::newRow("a conversion's journal")
        << ".quorv.mdb.conversion-%1-1-journal" << journal << true;
    QTest::newRow("a copy's work file") << ".copie.mdb.copy-%1-2" << sqlite << true;
    QTest::newRow("a copy's journal") << ".copie.mdb.copy-%1-2-journal" << journal << true;
    QTest::newRow("an empty work file") << ".quorv.mdb.conversion-%1-3" << QByteArray() << true;
    QTest::newRow("a running program's work file")
        << ".quorv.mdb.conversion-%2-1" << sqlite << false;
    QTest::newRow("a file of that name that is no database")
        << ".quorv.mdb.conversion-%1-4" << QByteArray("mes notes") << false;
    QTest::newRow("a journal of that name that is no journal")
        << ".quorv.mdb.conversion-%1-5-journal" << QByteArray("mes notes") << false;
    QTest::newRow("another hidden file") << ".quorv.mdb.autre-%1-1" << sqlite << false;
    QTest::newRow("the catalogue itself") << "quorv.mdb" << sqlite << false;
}

void TestAccessDamage::workFilesLeftByAStoppedRunAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, removed);
    // A process id that has just ended.
    const pid_t ended = ::fork();
    if (ended == 0)
        _exit(0);
    QVERIFY(ended > 0);
    QVERIFY(::waitpid(ended, nullptr, 0) == ended);
    const QString file = QString(name)
                             .replace(QStringLiteral("%1"), QString::number(ended))
                             .replace(QStringLiteral("%2"), QString::number(::getpid()));
    {
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    removeStaleWorkFiles(m_dir->path());
    QCOMPARE(QFileInfo::exists(path(file)), !removed);
}

QTEST_GUILESS_MAIN(TestAccessDamage)
#include "tst_access_damage.moc"

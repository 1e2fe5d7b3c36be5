#include "richtext/rtf_bytes.h"
#include "store/catalogue.h"
#include "store/catalogue_worker.h"
#include "store/search/search_index.h"

#include "../support/catalogue_fixture.h"
#include "../support/file_digest.h"
#include "../support/result_testing.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <atomic>

// The check of a file's search index at a start: only what changed since the last
// check when nothing but this version wrote the file since, the whole index
// otherwise; and a build on a worker that is stopped leaves the file as it was.

using namespace quorv;
using quorv::testing::CatalogueFixture;

namespace
{

QString rtf(const QString &text)
{
    QString body;
    for (const QChar c : text)
        body += c.unicode() < 0x80 ? QString(c) : QStringLiteral("\\u%1?").arg(int(c.unicode()));
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}").arg(body);
}

// Statements of another program: plain SQL, which writes no journal row, keeps no
// count of its commits and no index (its connection knows the index's words,
// so that it can drop their tables).
bool foreign(const QString &path, const QStringList &statements)
{
    Catalogue other;
    if (!other.open(path))
        return false;
    QSqlQuery q(other.database());
    for (const QString &statement : statements) {
        if (!q.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

// What a search finds, as one line per hit (name, and whether by its name).
QStringList found(Catalogue &c, const QString &query)
{
    const Result<QList<SearchHit>> hits = c.search(query);
    if (!hits)
        return {QStringLiteral("<échec> ") + hits.message()};
    QStringList lines;
    for (const SearchHit &h : *hits)
        lines.append(QStringLiteral("%1 %2 %3").arg(h.game, h.name, h.byName ? "nom" : "texte"));
    return lines;
}

const QStringList kQueries{"ralent", "oeil",  "zygo",   "feu",     "zeph",    "autre",
                           "mage",   "boule", "eclair", "lumiere", "ennemis", "vent"};

// The index as it stands: its rows of order and the rows of words, as another
// program reads them, then what each query finds.
QStringList indexOf(Catalogue &c)
{
    QStringList lines;
    QSqlQuery q(c.database());
    if (!q.exec(QStringLiteral("SELECT Rang, Num, Jeu, Nom, hex(Cle), Empreinte FROM "
                               "RechercheOrdre ORDER BY Rang")))
        return {QStringLiteral("<pas d'ordre> ") + q.lastError().text()};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 6; ++i)
            row.append(q.value(i).toString());
        lines.append(row.join(QLatin1Char('|')));
    }
    if (!q.exec(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM "
                               "RechercheMots_content ORDER BY id)")) ||
        !q.next())
        return {QStringLiteral("<pas de mots> ") + q.lastError().text()};
    lines.append(QStringLiteral("mots ") + q.value(0).toString());
    q.finish();
    for (const QString &query : kQueries)
        lines.append(query + QStringLiteral(" → ") + found(c, query).join(QStringLiteral("; ")));
    return lines;
}

// A small catalogue of two games, its index checked (and the check marked).
bool fill(Catalogue &c)
{
    struct One {
        const char *game, *name, *text;
    };
    const One spells[] = {
        {"ALDO", "Boule de feu", "Une sphère de flammes qui ralentit les ennemis."},
        {"ALDO", "Œil du mage", "Voir à travers les murs."},
        {"BRUME", "ÉCLAIR", "Lancer un éclair."},
        {"BRUME", "Ralentissement", "Les ennemis avancent moins vite."},
        {"ALDO", "Feu follet", "Une boule de lumière qui danse."},
    };
    for (const One &s : spells)
        if (!c.addSpell(QString::fromUtf8(s.game), QString::fromUtf8(s.name),
                        rtf(QString::fromUtf8(s.text))))
            return false;
    return c.prepareSearch().ok();
}

} // namespace

class TestSearchCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (testing::onServer())
            QSKIP("a file's own check");
        Catalogue::setDescriptionText(plainTextOfStoredRtf);
    }

    // Each damage the whole check finds, made by another program after the last
    // check (and this version's own changes made since, which the journal names):
    // the check at the next start finds and mends it exactly as a whole check does.
    void damageFoundAsByTheWholeCheck_data()
    {
        QTest::addColumn<QStringList>("damage");
        QTest::addColumn<bool>("changesAfter"); // this version writes again afterwards
        auto row = [](const char *name, QStringList damage, bool after = false) {
            QTest::newRow(name) << damage << after;
        };
        row("no damage", {});
        row("index rows lost", {"DELETE FROM RechercheOrdre"});
        row("one word row lost",
            {"DELETE FROM RechercheMots_content WHERE id = (SELECT Rang FROM RechercheOrdre "
             "WHERE Nom = 'Feu follet')"});
        row("index of another make", {"UPDATE RechercheEtat SET Valeur = '0' WHERE Nom = "
                                      "'version'"});
        row("its state gone", {"DROP TABLE RechercheEtat"});
        row("word table gone", {"DROP TABLE RechercheMots"});
        row("names' word table gone", {"DROP TABLE RechercheNoms"});
        row("order table gone", {"DROP TABLE RechercheOrdre"});
        row("one name's row of order lost (a stray row of words)",
            {"DELETE FROM RechercheOrdre WHERE Nom = 'Ralentissement'"});
        row("a row of order for no spell (an orphan)",
            {"INSERT INTO RechercheOrdre (Rang, Num, Jeu, Nom, Cle, Empreinte) VALUES "
             "(7, 999, 'ALDO', 'Zéphyr', x'00', 0)"});
        row("a row of order of another name (stale)",
            {"UPDATE RechercheOrdre SET Nom = 'Autre' WHERE Nom = 'ÉCLAIR'"});
        row("the engine's pages garbled",
            {"UPDATE RechercheMots_data SET block = x'0102030405' WHERE id > 10"});
        row("a spell changed by an earlier version, which writes no journal",
            {"UPDATE Quorv SET Description = '{\\rtf1 zygomar}', Nom = 'Autre' "
             "WHERE Nom = 'Œil du mage'"});
        row("a description changed to one of the same length",
            {"UPDATE Quorv SET Description = replace(Description, 'murs', 'zygo') "
             "WHERE Nom = 'Œil du mage'"});
        row("a spell added by an earlier version",
            {"INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ALDO', 'Autre', "
             "'{\\rtf1 zygomar}')"});
        row("a spell deleted by an earlier version",
            {"DELETE FROM Quorv WHERE Nom = 'Boule de feu'"});
        row("a game renamed by an earlier version", {"UPDATE Quorv SET Jeu = 'CENDRE' WHERE "
                                                     "Jeu = 'BRUME'"});
        row("a spell changed by an earlier version, then changes of this version",
            {"UPDATE Quorv SET Description = '{\\rtf1 zygomar}' WHERE Nom = 'ÉCLAIR'"}, true);
        row("the check's mark garbled",
            {"UPDATE RechercheEtat SET Valeur = 'x' WHERE Nom = 'verifie'",
             "UPDATE Quorv SET Nom = 'Autre' WHERE Nom = 'Feu follet'"});
    }
    void damageFoundAsByTheWholeCheck()
    {
        QFETCH(QStringList, damage);
        QFETCH(bool, changesAfter);
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(fill(f.catalogue));
        // This version's changes since the check: the journal names them.
        Catalogue other;
        QUORV_VERIFY_OK(other.open(f.location));
        QUORV_VERIFY_OK(
            other.addSpell(QStringLiteral("ALDO"), QStringLiteral("Zéphyr"), rtf("vent léger")));
        QVERIFY(foreign(f.location, damage));
        if (changesAfter)
            QUORV_VERIFY_OK(other.addSpell(QStringLiteral("BRUME"), QStringLiteral("Vent"),
                                           rtf("souffle de lumière")));

        // The same file, whose next check is whole: another program wrote it since.
        const QString whole = f.dir.filePath(QStringLiteral("entier.mdb"));
        QVERIFY(QFile::copy(f.location, whole));
        QVERIFY(foreign(whole, {"CREATE TABLE Autre (x)", "DROP TABLE Autre"}));

        Catalogue next;
        QUORV_VERIFY_OK(next.open(f.location));
        QUORV_VERIFY_OK(next.prepareSearch());
        QCOMPARE(next.searchNotice(), QString());
        Catalogue reference;
        QUORV_VERIFY_OK(reference.open(whole));
        QUORV_VERIFY_OK(reference.prepareSearch());
        QCOMPARE(reference.searchNotice(), QString());
        const QStringList checked = indexOf(next);
        QCOMPARE(checked, indexOf(reference));

        // Whole now: a whole check of it finds nothing more to mend.
        QVERIFY(foreign(f.location, {"CREATE TABLE Autre (x)", "DROP TABLE Autre"}));
        Catalogue again;
        QUORV_VERIFY_OK(again.open(f.location));
        QUORV_VERIFY_OK(again.prepareSearch());
        QCOMPARE(indexOf(again), checked);
    }

    // What vouches for the index: a check that reads only what changed writes
    // nothing, so another program holding the file for writing does not stop it;
    // the whole check writes to the engine (its integrity check) and is stopped,
    // and the search then goes without the index.
    void checkReadsOnlyWhatChanged_data()
    {
        QTest::addColumn<int>("since");
        QTest::addColumn<bool>("whole");
        enum { Nothing, ThisVersion, TableOfAnother, EarlierVersion, Unmarked };
        QTest::newRow("nothing written since") << int(Nothing) << false;
        QTest::newRow("spells changed by this version") << int(ThisVersion) << false;
        QTest::newRow("a table made by another program") << int(TableOfAnother) << true;
        QTest::newRow("a spell changed by an earlier version") << int(EarlierVersion) << true;
        QTest::newRow("an index whose check was never marked") << int(Unmarked) << true;
    }
    void checkReadsOnlyWhatChanged()
    {
        QFETCH(int, since);
        QFETCH(bool, whole);
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(fill(f.catalogue));
        Catalogue other;
        QUORV_VERIFY_OK(other.open(f.location));
        switch (since) {
        case 1: {
            const Result<int> added =
                other.addSpell(QStringLiteral("ALDO"), QStringLiteral("Zéphyr"), rtf("vent"));
            QUORV_VERIFY_OK(added);
            QUORV_VERIFY_OK(other.renameGame(QStringLiteral("BRUME"), QStringLiteral("CENDRE")));
            QUORV_VERIFY_OK(other.updateSpell(*added, QStringLiteral("ALDO"),
                                              QStringLiteral("Zéphyr"), rtf("zygomar")));
            break;
        }
        case 2:
            QVERIFY(foreign(f.location, {"CREATE TABLE Autre (x)"}));
            break;
        case 3:
            QVERIFY(foreign(f.location, {"UPDATE Quorv SET Description = '{\\rtf1 zygomar}' "
                                         "WHERE Nom = 'ÉCLAIR'"}));
            break;
        case 4:
            QVERIFY(foreign(f.location,
                            {"DELETE FROM RechercheEtat WHERE Nom IN ('verifie', 'ecritures')"}));
            break;
        }

        Catalogue next;
        QUORV_VERIFY_OK(next.open(f.location));
        {
            QSqlDatabase holder =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(f.location);
            QVERIFY(holder.open());
            QSqlQuery hold(holder);
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QUORV_VERIFY_OK(next.prepareSearch());
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
            hold.finish();
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QCOMPARE(next.searchNotice().isEmpty(), !whole);
        // Either way, what is found is what the spells say.
        QCOMPARE(found(next, QStringLiteral("zygo")), since == 1 ? QStringList{"ALDO Zéphyr texte"}
                                                      : since == 3
                                                          ? QStringList{"BRUME ÉCLAIR texte"}
                                                          : QStringList{});
        QCOMPARE(found(next, QStringLiteral("ralent")),
                 (QStringList{since == 1 ? "CENDRE Ralentissement nom" : "BRUME Ralentissement nom",
                              "ALDO Boule de feu texte"}));
    }

    // A build on a worker, stopped at its start, in its middle or just before its
    // commit, leaves the file byte for byte as it was; left alone, it is made whole.
    void stoppedBuildLeavesTheFile_data()
    {
        QTest::addColumn<int>("stopAtPercent"); // -1: never
        QTest::newRow("stopped at the start") << 0;
        QTest::newRow("stopped in the middle") << 50;
        QTest::newRow("stopped just before the end") << 100;
        QTest::newRow("not stopped") << -1;
    }
    void stoppedBuildLeavesTheFile()
    {
        QFETCH(int, stopAtPercent);
        CatalogueFixture f;
        QVERIFY(f.opened);
        QList<SpellRecord> many;
        for (int i = 1; i <= 2000; ++i)
            many.append({i, QStringLiteral("JEU"),
                         QStringLiteral("Sort %1").arg(i, 4, 10, QLatin1Char('0')),
                         rtf(QStringLiteral("texte commun marque%1").arg(i))});
        QUORV_VERIFY_OK(f.catalogue.addNumberedSpells(many));
        const QByteArray before = testing::fileDigest(f.location);
        QVERIFY(!before.isEmpty());

        CatalogueWorker worker(f.catalogue);
        std::optional<Result<Catalogue::SearchState>> ended;
        std::atomic<int> lastDone{-1};
        QVERIFY(worker.start<Catalogue::SearchState>(
            [&](Catalogue &c, const CatalogueWorker::Progress &) -> Result<Catalogue::SearchState> {
                if (stopAtPercent == 0)
                    worker.stop();
                const Result<void> prepared = c.prepareSearch([&](int done, int total) {
                    lastDone = done;
                    if (stopAtPercent > 0 && done * 100 >= total * stopAtPercent)
                        worker.stop();
                });
                if (!prepared)
                    return prepared.failure();
                return c.searchState();
            },
            {}, [&](Result<Catalogue::SearchState> state) { ended.emplace(std::move(state)); }));
        QVERIFY(worker.running());
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 240000);
        QVERIFY(!worker.running());
        QUORV_VERIFY_OK(*ended);
        const Catalogue::SearchState state = **ended;
        if (stopAtPercent < 0) {
            QVERIFY(state.verified);
            QCOMPARE(lastDone.load(), 2000);
            QVERIFY(testing::fileDigest(f.location) != before);
            QCOMPARE(found(f.catalogue, QStringLiteral("marque1999")),
                     QStringList{"JEU Sort 1999 texte"});
            return;
        }
        QVERIFY(!state.verified);
        QCOMPARE(state.notice,
                 QStringLiteral("La recherche est plus lente sur ce catalogue jusqu'au prochain "
                                "démarrage de QUORV : la préparation de son index de recherche a "
                                "été annulée"));
        if (stopAtPercent == 50)
            QVERIFY(lastDone.load() >= 1000 && lastDone.load() < 2000);
        if (stopAtPercent == 100)
            QCOMPARE(lastDone.load(), 2000);
        QCOMPARE(testing::fileDigest(f.location), before);
        QSqlQuery q(f.catalogue.database());
        QVERIFY(q.exec(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Recherche%'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        q.finish();
        // The window's catalogue, told, searches without the index until it is opened again.
        f.catalogue.searchPrepared(state);
        QCOMPARE(f.catalogue.searchNotice(), state.notice);
        QCOMPARE(found(f.catalogue, QStringLiteral("marque1999")),
                 QStringList{"JEU Sort 1999 texte"});
        QCOMPARE(testing::fileDigest(f.location), before);
    }
};

QTEST_GUILESS_MAIN(TestSearchCheck)
#include "tst_search_check.moc"

#include "../support/catalogue_fixture.h"
#include "../support/file_digest.h"
#include "../support/result_testing.h"
#include "scripted_doubles.h"

#include "richtext/rtf_bytes.h"
#include "startup/prepare_search.h"
#include "store/catalogue.h"
#include "store/search/search_index.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

// The search index prepared at start on a worker: the window's thread goes on
// answering while a whole index is built, a build stopped with « Annuler » leaves
// the catalogue as it was, and the window's catalogue learns the index's state.

using namespace quorv;
using namespace quorv::testing;
using Kind = ScriptedDialogs::Kind;

namespace
{

constexpr int kSpells = 6000;

bool fillMany(Catalogue &c)
{
    QList<SpellRecord> many;
    for (int i = 1; i <= kSpells; ++i)
        many.append(
            {i, QStringLiteral("JEU"), QStringLiteral("Sort %1").arg(i, 5, 10, QLatin1Char('0')),
             QStringLiteral("{\\rtf1\\ansi\\f0 texte commun de la marque%1 et d'autres mots "
                            "encore pour que chaque description ait un peu de corps\\par}")
                 .arg(i)});
    return c.addNumberedSpells(many).ok();
}

QStringList names(const Result<QList<SearchHit>> &hits)
{
    if (!hits)
        return {QStringLiteral("<échec> ") + hits.message()};
    QStringList list;
    for (const SearchHit &h : *hits)
        list.append(h.name);
    return list;
}

// Counts the largest gap between two ticks of a 10 ms timer of the window's thread.
class Ticks : public QObject
{
public:
    Ticks()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_largest = qMax(m_largest, m_since.restart());
            ++m_count;
        });
        m_since.start();
        m_timer.start();
    }
    qint64 largest() const { return m_largest; }
    int count() const { return m_count; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_largest = 0;
    int m_count = 0;
};

} // namespace

class TestPrepareSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (onServer())
            QSKIP("a file's index");
        Catalogue::setDescriptionText(plainTextOfStoredRtf);
    }

    // The whole index is built on the worker; the window's thread never stops
    // answering meanwhile (the bound only catches a freeze).
    void windowAnswersWhileTheIndexIsBuilt()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(fillMany(f.catalogue));
        QWidget window;
        window.show();
        ScriptedDialogs dialogs;
        SearchPreparation preparation(f.catalogue, dialogs, &window);
        QSignalSpy finished(&preparation, &SearchPreparation::finished);
        {
            Ticks ticks;
            preparation.start();
            QVERIFY(preparation.running());
            QVERIFY(finished.wait(240000));
            QVERIFY(ticks.count() > 0);
            QVERIFY2(ticks.largest() < 1500,
                     qPrintable(QStringLiteral("the window's thread stood still for %1 ms")
                                    .arg(ticks.largest())));
        }
        QVERIFY(!preparation.running());
        QCOMPARE(dialogs.shown.size(), 0);
        QCOMPARE(f.catalogue.searchNotice(), QString());
        QCOMPARE(names(f.catalogue.search(QStringLiteral("marque5999"))),
                 QStringList{"Sort 05999"});
        // The index is there for the next start, which finds it whole.
        Catalogue next;
        QUORV_VERIFY_OK(next.open(f.location));
        SearchPreparation again(next, dialogs);
        QSignalSpy over(&again, &SearchPreparation::finished);
        again.start();
        QVERIFY(over.wait(240000));
        QCOMPARE(next.searchNotice(), QString());
        QCOMPARE(names(next.search(QStringLiteral("marque4242"))), QStringList{"Sort 04242"});
    }

    // A search asked before the worker has finished is answered from the spells
    // themselves (the slower way), never from an index not checked yet.
    void searchWhileTheIndexIsPrepared()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(fillMany(f.catalogue));
        ScriptedDialogs dialogs;
        SearchPreparation preparation(f.catalogue, dialogs);
        QSignalSpy finished(&preparation, &SearchPreparation::finished);
        preparation.start();
        QVERIFY(preparation.running());
        QCOMPARE(names(f.catalogue.search(QStringLiteral("marque77"))),
                 (QStringList{"Sort 00077", "Sort 00770", "Sort 00771", "Sort 00772", "Sort 00773",
                              "Sort 00774", "Sort 00775", "Sort 00776", "Sort 00777", "Sort 00778",
                              "Sort 00779"}));
        QVERIFY(finished.wait(240000));
        QCOMPARE(f.catalogue.searchNotice(), QString());
        QCOMPARE(names(f.catalogue.search(QStringLiteral("marque77"))).size(), 11);
    }

    // « Annuler » in the progress box stops the build: nothing is written, and the
    // search goes without the index, saying so, until the next start.
    void cancelledBuildLeavesTheCatalogue()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(fillMany(f.catalogue));
        const QByteArray before = fileDigest(f.location);
        QWidget window;
        window.show();
        ScriptedDialogs dialogs;
        SearchPreparation preparation(f.catalogue, dialogs, &window);
        QSignalSpy finished(&preparation, &SearchPreparation::finished);
        preparation.start();
        QProgressDialog *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = window.findChild<QProgressDialog *>(QStringLiteral("preparationRecherche"))),
            60000);
        QCOMPARE(box->labelText(),
                 QStringLiteral("Préparation de la recherche dans le catalogue…"));
        QVERIFY(!box->isModal());
        QPushButton *cancel = box->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Annuler"));
        cancel->click();
        QVERIFY(finished.wait(240000));
        QCOMPARE(dialogs.shown.size(), 0);
        QCOMPARE(f.catalogue.searchNotice(),
                 QStringLiteral("La recherche est plus lente sur ce catalogue jusqu'au prochain "
                                "démarrage de QUORV : la préparation de son index de recherche a "
                                "été annulée"));
        QCOMPARE(fileDigest(f.location), before);
        // Searched all the same, and still not written to.
        QCOMPARE(names(f.catalogue.search(QStringLiteral("marque5999"))),
                 QStringList{"Sort 05999"});
        QCOMPARE(fileDigest(f.location), before);
    }
};

QTEST_MAIN(TestPrepareSearch)
#include "tst_prepare_search.moc"

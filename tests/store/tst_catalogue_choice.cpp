#include "store/catalogue.h"
#include "store/catalogue_choice.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorv;

class TestCatalogueChoice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void choiceAndMemory_data();
    void choiceAndMemory();
};

void TestCatalogueChoice::choiceAndMemory_data()
{
    QTest::addColumn<QString>("stored");  // remembered before the start; empty: nothing
    QTest::addColumn<QString>("named");   // on the command line; empty: nothing
    QTest::addColumn<QString>("opens");   // empty: the default file
    QTest::addColumn<bool>("remembered"); // the location came from the settings
    QTest::addColumn<QString>("storedAfter");

    const QString server = QStringLiteral("postgresql://mj@serveur:5432/grimoire");
    const QString other = QStringLiteral("postgres://mj@ailleurs/groupe");
    QTest::newRow("first start opens the default file") << ""
                                                        << ""
                                                        << "" << false << "";
    QTest::newRow("a named file is not remembered") << ""
                                                    << "/tmp/autre.mdb"
                                                    << "/tmp/autre.mdb" << false << "";
    QTest::newRow("a named server is remembered") << "" << server << server << false << server;
    QTest::newRow("the remembered server opens without the option")
        << server << "" << server << true << server;
    QTest::newRow("naming a file forgets the server") << server << "/tmp/autre.mdb"
                                                      << "/tmp/autre.mdb" << false << "";
    QTest::newRow("another server replaces the remembered one")
        << server << other << other << false << other;
    QTest::newRow("a setting that is no server address is ignored")
        << "/tmp/ancien.mdb"
        << ""
        << "" << false << "/tmp/ancien.mdb";
}

void TestCatalogueChoice::choiceAndMemory()
{
    QFETCH(QString, stored);
    QFETCH(QString, named);
    QFETCH(QString, opens);
    QFETCH(bool, remembered);
    QFETCH(QString, storedAfter);

    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("quorv.conf")), QSettings::IniFormat);
    if (!stored.isEmpty())
        settings.setValue(QStringLiteral("catalogue/server"), stored);
    const std::optional<QString> given = named.isEmpty() ? std::nullopt : std::optional(named);

    CatalogueChoice choice(settings);
    QCOMPARE(choice.location(given), opens.isEmpty() ? Catalogue::defaultPath() : opens);
    QCOMPARE(choice.remembered(given), remembered);
    choice.opened(given);
    // What the next start finds, read back from the file.
    QSettings next(dir.filePath(QStringLiteral("quorv.conf")), QSettings::IniFormat);
    QCOMPARE(next.value(QStringLiteral("catalogue/server")).toString(), storedAfter);
}

QTEST_GUILESS_MAIN(TestCatalogueChoice)
#include "tst_catalogue_choice.moc"

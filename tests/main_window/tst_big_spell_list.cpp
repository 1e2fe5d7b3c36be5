// A game of 50,000 spells in the main window: its list holds every spell in the
// French order, typing finds the right one among them, the keys move through it,
// and the spell the user chose stays chosen while the list is refilled under
// their eyes.

#include "../support/main_window_parts.h"
#include "../support/result_testing.h"
#include "scripted_doubles.h"

#include "commands/install_commands.h"
#include "commands/live_refresh.h"
#include "main_window/fquorv.h"
#include "main_window/lists.h"
#include "richtext/rtf_bytes.h"
#include "session/session.h"
#include "store/catalogue.h"
#include "store/french_order.h"

#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorv;
using quorv::testing::ui;

namespace
{

const QString Game = QStringLiteral("GRIMOIRE");
const QString Hero = QStringLiteral("ALDO");
constexpr int SpellCount = 50000;
// Generous: the watch looks four times a second.
constexpr int Patience = 20000;

// Names that a search typed by the user must single out among their neighbours:
// each shares its first word with thousands of others.
const char *const Planted[] = {
    "À bout portant", "Éclair de givre", "Ecrin d'ombre", "Œil de braise",
    "oeil de bœuf",   "Oeuvre vive",     "cœur de lion",  "Zéphyr",
};

// The first words of the other names: accented, joined letters, either case.
const char *const Words[] = {"Éclair", "éclair", "Écran",   "Œil",   "oeil",   "Cœur",  "coeur",
                             "Boule",  "Bouée",  "Lumière", "Œuvre", "oeuvre", "Ombre", "Glace",
                             "Feu",    "Brume",  "Pierre",  "Rune",  "Sceau",  "Voile"};

// The catalogue of the tests, written once: its file is copied for each test.
struct BigCatalogue {
    QTemporaryDir dir;
    QString path;
    // Every spell written, by number.
    QHash<int, QString> names;

    QString make()
    {
        path = dir.filePath(QStringLiteral("grimoire.mdb"));
        Catalogue catalogue;
        if (Result<void> opened = catalogue.open(path); !opened)
            return opened.message();
        const Result<void> written = catalogue.inTransaction([&]() -> Result<void> {
            auto add = [&](const QString &name) -> Result<void> {
                const Result<int> num =
                    catalogue.addSpell(Game, name, QStringLiteral("{\\rtf1 ") + name + u'}');
                if (!num)
                    return num.failure();
                names.insert(*num, name);
                return {};
            };
            if (Result<void> hero = catalogue.addCharacter(Hero, Game); !hero)
                return hero;
            for (const char *name : Planted)
                if (Result<void> added = add(QString::fromUtf8(name)); !added)
                    return added;
            const int words = int(std::size(Words));
            for (int i = 0; names.size() < SpellCount; ++i)
                if (Result<void> added = add(QStringLiteral("%1 %2")
                                                 .arg(QString::fromUtf8(Words[i % words]))
                                                 .arg(i, 5, 10, QLatin1Char('0')));
                    !added)
                    return added;
            return {};
        });
        return written ? QString() : written.message();
    }
};

// The program's main window, with its commands, over a copy of the big catalogue.
struct Scene {
    QTemporaryDir dir;
    QString path;
    Catalogue catalogue;
    ScriptedDialogs dialogs;
    ScriptedHelpOpener help;
    ScriptedPrinter printer;
    Services services{catalogue, dialogs, help, printer};
    Session session;
    std::unique_ptr<fQUORV> window;

    explicit Scene(const QString &from)
    {
        path = dir.filePath(QStringLiteral("quorv.mdb"));
        if (!QFile::copy(from, path) || !catalogue.open(path))
            return;
        window = std::make_unique<fQUORV>(session, help);
        installCommands(*window, services);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("main window not exposed");
    }

    SpellList *spells() const { return ui(*window).LS[0]; }
};

// Types text as a keyboard does, one key per character, accented letters and
// joined ones included (QTest::keyClicks takes only ASCII).
void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        const char16_t upper = c.toUpper().unicode();
        const Qt::Key key = upper < 0x100 ? Qt::Key(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestBigSpellList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everySpellIsListedInFrenchOrder();
    void typingFindsTheSpell_data();
    void typingFindsTheSpell();
    void keysMoveThroughTheList_data();
    void keysMoveThroughTheList();
    void returnActsOnTheSpellTheKeysReached();
    void choiceKeptWhenTheListIsRefilled_data();
    void choiceKeptWhenTheListIsRefilled();

private:
    BigCatalogue m_big;
};

void TestBigSpellList::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    Catalogue::setDescriptionText(plainTextOfStoredRtf);
    const QString why = m_big.make();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(m_big.names.size(), SpellCount);
}

void TestBigSpellList::everySpellIsListedInFrenchOrder()
{
    Scene s(m_big.path);
    QVERIFY(s.window);
    QVERIFY(s.window->chooseGame(Game));
    QCOMPARE(s.session.game(), Game);
    const SpellList *list = s.spells();
    QCOMPARE(list->count(), SpellCount);
    QCOMPARE(list->model()->rowCount(), SpellCount);
    QHash<int, QString> shown;
    for (int row = 0; row < list->count(); ++row) {
        const SpellRef &spell = list->spellAt(row);
        // What the view reads is what the list holds.
        QCOMPARE(list->model()->index(row, 0).data().toString(), spell.name);
        QCOMPARE(list->model()->index(row, 0).data(NumberRole).toInt(), spell.num);
        shown.insert(spell.num, spell.name);
        if (row > 0) {
            const SpellRef &before = list->spellAt(row - 1);
            QVERIFY2(
                !spellBefore(spell, before),
                qPrintable(
                    QStringLiteral("row %1: %2 after %3").arg(row).arg(spell.name, before.name)));
        }
    }
    QCOMPARE(shown, m_big.names);
    // The French order: accents and case do not count first, Œ reads as OE.
    QCOMPARE(list->spellAt(0).name, QStringLiteral("À bout portant"));
    QCOMPARE(list->spellAt(SpellCount - 1).name, QStringLiteral("Zéphyr"));
    const int oeil = list->rowOf(m_big.names.key(QStringLiteral("oeil de bœuf")));
    QCOMPARE(list->spellAt(oeil + 1).name, QStringLiteral("Œil de braise"));
    // Nothing is chosen in a list just filled.
    QCOMPARE(list->selectedRow(), -1);
    QVERIFY(s.window->selectedSpells(fQUORV::Place::GameSpells).isEmpty());
}

void TestBigSpellList::typingFindsTheSpell_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::newRow("accent left out") << "eclair d"
                                     << "Éclair de givre";
    QTest::newRow("accent typed on a plain name") << "écrin"
                                                  << "Ecrin d'ombre";
    QTest::newRow("oe typed for Œ") << "oeil de br"
                                    << "Œil de braise";
    QTest::newRow("Œ typed for oe") << "œuvre v"
                                    << "Oeuvre vive";
    QTest::newRow("upper case typed for lower case") << "CŒUR DE"
                                                     << "cœur de lion";
    QTest::newRow("the first of two, ligature and case mixed") << "OEIL DE B"
                                                               << "oeil de bœuf";
    QTest::newRow("accented first name of the list") << "a"
                                                     << "À bout portant";
    QTest::newRow("last name of the list") << "ze"
                                           << "Zéphyr";
    QTest::newRow("a number among thousands") << "lumière 4990"
                                              << "Lumière 49909";
    QTest::newRow("apostrophe typed") << "ecrin d'o"
                                      << "Ecrin d'ombre";
}

void TestBigSpellList::typingFindsTheSpell()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    Scene s(m_big.path);
    QVERIFY(s.window);
    QVERIFY(s.window->chooseGame(Game));
    SpellList *list = s.spells();
    QCOMPARE(list->count(), SpellCount);
    list->setFocus();
    typeText(list, typed);
    const std::optional<SpellRef> chosen = s.window->selectedSpell(fQUORV::Place::GameSpells);
    QVERIFY(chosen);
    QCOMPARE(chosen->name, found);
    QCOMPARE(chosen->num, m_big.names.key(found));
    // The spell found is the one the keys stand on, and it is in view.
    QCOMPARE(list->currentRow(), list->rowOf(chosen->num));
    QVERIFY(list->viewport()->rect().contains(list->rowRect(list->currentRow())));
}

namespace
{

// Where the keys start, and where they must end.
enum class Spot { First, Middle, Last, OnePageOn, OnePageBack, Next, Previous };

} // namespace

Q_DECLARE_METATYPE(Spot)

void TestBigSpellList::keysMoveThroughTheList_data()
{
    QTest::addColumn<Spot>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Spot>("to");
    QTest::newRow("End from the first") << Spot::First << int(Qt::Key_End) << Spot::Last;
    QTest::newRow("Home from the last") << Spot::Last << int(Qt::Key_Home) << Spot::First;
    QTest::newRow("End from the middle") << Spot::Middle << int(Qt::Key_End) << Spot::Last;
    QTest::newRow("Home from the middle") << Spot::Middle << int(Qt::Key_Home) << Spot::First;
    QTest::newRow("Page Down from the first")
        << Spot::First << int(Qt::Key_PageDown) << Spot::OnePageOn;
    QTest::newRow("Page Down from the middle")
        << Spot::Middle << int(Qt::Key_PageDown) << Spot::OnePageOn;
    QTest::newRow("Page Up from the middle")
        << Spot::Middle << int(Qt::Key_PageUp) << Spot::OnePageBack;
    QTest::newRow("Page Down on the last stays")
        << Spot::Last << int(Qt::Key_PageDown) << Spot::Last;
    QTest::newRow("Down from the middle") << Spot::Middle << int(Qt::Key_Down) << Spot::Next;
    QTest::newRow("Up from the last") << Spot::Last << int(Qt::Key_Up) << Spot::Previous;
}

void TestBigSpellList::keysMoveThroughTheList()
{
    QFETCH(Spot, from);
    QFETCH(int, key);
    QFETCH(Spot, to);
    Scene s(m_big.path);
    QVERIFY(s.window);
    QVERIFY(s.window->chooseGame(Game));
    SpellList *list = s.spells();
    QCOMPARE(list->count(), SpellCount);
    const int start = from == Spot::First ? 0 : from == Spot::Last ? SpellCount - 1 : 27183;
    list->setFocus();
    list->setCurrentRow(start);
    list->scrollToRow(start);
    QCOMPARE(list->selectedRow(), start);

    QTest::keyClick(list, Qt::Key(key));
    const int row = list->currentRow();
    const int rowHeight = list->rowRect(row).height();
    QVERIFY(rowHeight > 0);
    const int page = list->viewport()->height() / rowHeight;
    QVERIFY(page > 1);
    switch (to) {
    case Spot::First:
        QCOMPARE(row, 0);
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->minimum());
        break;
    case Spot::Last:
        QCOMPARE(row, SpellCount - 1);
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
        break;
    case Spot::OnePageOn:
        // About a page further: the view's height in rows, give or take the row cut
        // at its edge.
        QVERIFY2(row >= start + page - 1 && row <= start + page + 1,
                 qPrintable(QStringLiteral("%1 → %2, page %3").arg(start).arg(row).arg(page)));
        break;
    case Spot::OnePageBack:
        QVERIFY2(row <= start - page + 1 && row >= start - page - 1,
                 qPrintable(QStringLiteral("%1 → %2, page %3").arg(start).arg(row).arg(page)));
        break;
    case Spot::Next:
        QCOMPARE(row, start + 1);
        break;
    case Spot::Previous:
        QCOMPARE(row, start - 1);
        break;
    case Spot::Middle:
        QFAIL("not a place to reach");
    }
    // The row reached is chosen, as a click on it would, and is in view.
    QCOMPARE(list->selectedRow(), row);
    QCOMPARE(s.window->selectedSpells(fQUORV::Place::GameSpells),
             QList<int>{list->spellAt(row).num});
    QVERIFY(list->viewport()->rect().contains(list->rowRect(row)));
}

// The last spell reached with End is taught with Return, as with a double click.
void TestBigSpellList::returnActsOnTheSpellTheKeysReached()
{
    Scene s(m_big.path);
    QVERIFY(s.window);
    // The character, chosen as a click on it does: its game's spells come with it.
    ChoiceList *characters = ui(*s.window).LM[1];
    QCOMPARE(characters->count(), 1);
    QTest::mouseClick(characters->viewport(), Qt::LeftButton, {},
                      characters->visualItemRect(characters->item(0)).center());
    QCOMPARE(s.session.character(), Hero);
    QCOMPARE(s.session.game(), Game);
    SpellList *list = s.spells();
    QCOMPARE(list->count(), SpellCount);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return);
    const int zephyr = m_big.names.key(QStringLiteral("Zéphyr"));
    QVERIFY2(s.dialogs.shown.isEmpty(), qPrintable(s.dialogs.shown.value(0).text));
    QCOMPARE(s.window->knownSpells(), QList<int>{zephyr});
    QCOMPARE(s.catalogue.chosenOf(Hero).valueOr(std::nullopt).value_or(QStringLiteral("<none>")),
             QStringLiteral("%1,").arg(zephyr, 4, 10, QLatin1Char('0')));
}

namespace
{

enum class Elsewhere { SpellAddedBefore, SpellAddedAfter, ChosenRenamed, NeighbourDeleted };

} // namespace

Q_DECLARE_METATYPE(Elsewhere)

void TestBigSpellList::choiceKeptWhenTheListIsRefilled_data()
{
    QTest::addColumn<Elsewhere>("change");
    QTest::addColumn<QString>("shownAs"); // the chosen spell's name afterwards
    QTest::addColumn<int>("count");
    QTest::newRow("a spell added before it")
        << Elsewhere::SpellAddedBefore << "Œil de braise" << SpellCount + 1;
    QTest::newRow("a spell added after it")
        << Elsewhere::SpellAddedAfter << "Œil de braise" << SpellCount + 1;
    QTest::newRow("the chosen spell renamed")
        << Elsewhere::ChosenRenamed << "Aube glacée" << SpellCount;
    QTest::newRow("the spell before it deleted")
        << Elsewhere::NeighbourDeleted << "Œil de braise" << SpellCount - 1;
}

// Another program changes the game while the user has a spell chosen deep in the
// list: the list is refilled, and the same spell (by its number) stays chosen.
void TestBigSpellList::choiceKeptWhenTheListIsRefilled()
{
    QFETCH(Elsewhere, change);
    QFETCH(QString, shownAs);
    QFETCH(int, count);
    Scene s(m_big.path);
    QVERIFY(s.window);
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.path));
    QVERIFY(s.window->chooseGame(Game));
    SpellList *list = s.spells();
    const int chosen = m_big.names.key(QStringLiteral("Œil de braise"));
    QVERIFY(s.window->showSpell(chosen));
    const int rowBefore = list->currentRow();
    const int neighbour = list->spellAt(rowBefore - 1).num;
    auto *live = s.window->findChild<LiveRefresh *>();
    QVERIFY(live);
    QSignalSpy refreshed(live, &LiveRefresh::refreshed);
    QSignalSpy refilled(list->model(), &QAbstractItemModel::modelReset);

    const QString rtf = QStringLiteral("{\\rtf1 x}");
    switch (change) {
    case Elsewhere::SpellAddedBefore:
        QUORV_VERIFY_OK(other.addSpell(Game, QStringLiteral("Aube"), rtf));
        break;
    case Elsewhere::SpellAddedAfter:
        QUORV_VERIFY_OK(other.addSpell(Game, QStringLiteral("Zodiaque"), rtf));
        break;
    case Elsewhere::ChosenRenamed:
        QUORV_VERIFY_OK(other.updateSpell(chosen, Game, QStringLiteral("Aube glacée"), rtf));
        break;
    case Elsewhere::NeighbourDeleted:
        QUORV_VERIFY_OK(other.deleteSpell(neighbour));
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, Patience);
    QVERIFY(refilled.count() >= 1);
    QCOMPARE(list->count(), count);
    const std::optional<SpellRef> selected = s.window->selectedSpell(fQUORV::Place::GameSpells);
    QVERIFY(selected);
    QCOMPARE(*selected, (SpellRef{chosen, shownAs}));
    QCOMPARE(s.window->selectedSpells(fQUORV::Place::GameSpells), QList<int>{chosen});
    // The keys stand on it still: Down goes on from there.
    const int row = list->currentRow();
    QCOMPARE(list->spellAt(row).num, chosen);
    QCOMPARE(row, list->rowOf(chosen));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), row + 1);
    QVERIFY2(s.dialogs.shown.isEmpty(), qPrintable(s.dialogs.shown.value(0).text));
}

QTEST_MAIN(TestBigSpellList)
#include "tst_big_spell_list.moc"

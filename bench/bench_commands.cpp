// Renaming and deleting a game of 10000 spells and 100 characters through the main
// window's buttons, each against the bare statements that do the same in one
// transaction, in the same run. Both end in a commit whose disk flush varies
// with what else the machine does: the cases are repeated, their repetitions
// interleaved at random, and the medians compared.
#include "../tests/support/main_window_parts.h"
#include "ratio_reporter.h"
#include "shared_fixture.h"
#include "window_bench.h"

#include "commands/bquorv.h"
#include "main_window/fquorv.h"
#include "store/catalogue.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

#include <vector>

namespace
{

constexpr int kSpells = 10000;
constexpr int kCharacters = 100;
const QString kGame = QStringLiteral("GRIMOIRE");
const QString kOtherName = QStringLiteral("GRIMOIRE D'OR");

struct Fixture : WindowBench {
    bool ready = false;

    Fixture()
    {
        ready = openCatalogue();
        // Some other games, so that the lists the commands refill are not empty.
        for (int g = 0; g < 20; ++g)
            for (int i = 0; i < 5; ++i)
                (void)catalogue.addSpell(QStringLiteral("AUTRE JEU %1").arg(g),
                                   QStringLiteral("sort %1").arg(i), QStringLiteral("{\\rtf1 }"));
        ready = ready && fill(kGame);
        showWindow();
    }

    // Gives a game its 10000 spells and 100 characters (who know 50 spells each).
    bool fill(const QString &game)
    {
        QSqlDatabase db = catalogue.database();
        db.transaction();
        QSqlQuery spell(db);
        spell.prepare(QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, ?, ?)"));
        for (int i = 0; i < kSpells; ++i) {
            spell.addBindValue(game);
            spell.addBindValue(QStringLiteral("sort numéro %1").arg(i));
            spell.addBindValue(QStringLiteral("{\\rtf1\\ansi description du sort %1\\par}").arg(i));
            if (!spell.exec())
                return false;
        }
        QSqlQuery character(db);
        character.prepare(
            QStringLiteral("INSERT INTO Personnages (Perso, Jeu, Choisis) VALUES (?, ?, ?)"));
        const QString known = QStringLiteral("0123,").repeated(50);
        for (int i = 0; i < kCharacters; ++i) {
            character.addBindValue(QStringLiteral("PERSO %1 %2").arg(i).arg(game));
            character.addBindValue(game);
            character.addBindValue(known);
            if (!character.exec())
                return false;
        }
        return db.commit();
    }

    // Gives the game back its spells when a deletion took them.
    void ensureFilled()
    {
        if (catalogue.spellsOfGame(kGame)->isEmpty())
            fill(kGame);
    }

    // The same work as the commands, as bare statements in one transaction.
    bool bare(const char *spells, const char *characters, const QVariantList &values)
    {
        QSqlDatabase db = catalogue.database();
        if (!db.transaction())
            return false;
        for (const char *text : {spells, characters}) {
            QSqlQuery q(db);
            q.prepare(QString::fromLatin1(text));
            for (const QVariant &v : values)
                q.addBindValue(v);
            if (!q.exec()) {
                db.rollback();
                return false;
            }
        }
        return db.commit();
    }

    // Makes the game current in the window, its spells listed, as the user would have.
    void choose(const QString &game)
    {
        session.setCharacter(QString());
        quorv::bQuorv::ChargerJeu(*window, services, game);
        QCoreApplication::processEvents();
    }
};

quorv::bench::SharedFixture<Fixture> theFixture;

void renameGameCommand(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    f.ensureFilled();
    f.choose(kGame);
    QString names[2] = {kOtherName, kGame};
    int turn = 0;
    for (auto _ : state) {
        f.dialogs.inputAnswers.enqueue(names[turn]);
        f.window->B_Click(1);
        QCoreApplication::processEvents();
        if (f.window->currentGame() != names[turn] || f.dialogs.shown.size() != 1)
            state.SkipWithError("the rename did not happen");
        f.dialogs.shown.clear();
        turn = 1 - turn;
    }
    // Leave the game under its own name.
    if (turn == 1) {
        f.dialogs.inputAnswers.enqueue(kGame);
        f.window->B_Click(1);
    }
    f.dialogs.shown.clear();
}
BENCHMARK(renameGameCommand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void renameGameBare(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    f.ensureFilled();
    QString names[2] = {kGame, kOtherName};
    int turn = 0;
    for (auto _ : state) {
        if (!f.bare("UPDATE Quorv SET Jeu = ? WHERE Jeu = ?",
                    "UPDATE Personnages SET Jeu = ? WHERE Jeu = ?", {names[1 - turn], names[turn]}))
            state.SkipWithError("the rename did not happen");
        turn = 1 - turn;
    }
    if (turn == 1)
        f.bare("UPDATE Quorv SET Jeu = ? WHERE Jeu = ?",
               "UPDATE Personnages SET Jeu = ? WHERE Jeu = ?", {kGame, kOtherName});
}
BENCHMARK(renameGameBare)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void deleteGameCommand(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    for (auto _ : state) {
        state.PauseTiming();
        f.ensureFilled();
        f.choose(kGame);
        f.dialogs.questionAnswers.enqueue(true);
        state.ResumeTiming();
        f.window->B_Click(2);
        QCoreApplication::processEvents();
        if (!f.window->currentGame().isEmpty() || quorv::testing::ui(*f.window).LS[0]->count() != 0 ||
            f.dialogs.shown.size() != 1)
            state.SkipWithError("the deletion did not happen");
        f.dialogs.shown.clear();
    }
    f.dialogs.shown.clear();
}
BENCHMARK(deleteGameCommand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void deleteGameBare(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    for (auto _ : state) {
        state.PauseTiming();
        f.ensureFilled();
        state.ResumeTiming();
        if (!f.bare("DELETE FROM Quorv WHERE Jeu = ?", "DELETE FROM Personnages WHERE Jeu = ?",
                    {kGame}))
            state.SkipWithError("the deletion did not happen");
    }
}
BENCHMARK(deleteGameBare)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Repetitions of the four cases take turns, so that a busy spell of the disk
    // falls on all of them alike.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (!theFixture.get().ready) {
        std::fprintf(stderr, "the catalogue could not be filled\n");
        return 1;
    }
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(
        {{"renameGameCommand/repeats:9_median", "renameGameBare/repeats:9_median"},
         {"deleteGameCommand/repeats:9_median", "deleteGameBare/repeats:9_median"}},
        1.5);
    benchmark::Shutdown();
    theFixture.drop();
    return 0;
}

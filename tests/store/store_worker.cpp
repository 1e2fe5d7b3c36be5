// Another process working on a catalogue, for the tests of faults between
// processes: it says what it does on its standard output, line by line.
//
//   store_worker hold FILE MS          takes the write lock, says "locked", keeps it MS ms
//   store_worker rename FILE OLD NEW   says "go", then renames the game
//   store_worker delete FILE GAME      says "go", then deletes the game
//   store_worker add FILE GAME COUNT   adds COUNT spells one by one, says "added N"
//                                      (a few milliseconds apart)

#include "store/catalogue.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>

namespace
{

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return fail(QStringLiteral("usage: store_worker hold|rename|delete|add FILE ..."));
    const QString &mode = args[0];
    const QString &file = args[1];

    if (mode == QLatin1String("hold") && args.size() == 3) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(file);
        if (!db.open())
            return fail(db.lastError().text());
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return fail(q.lastError().text());
        say("locked");
        QThread::msleep(args[2].toULong());
        if (!q.exec(QStringLiteral("COMMIT")))
            return fail(q.lastError().text());
        say("released");
        return 0;
    }

    quorv::Catalogue catalogue;
    if (const quorv::Result<void> opened = catalogue.open(file); !opened)
        return fail(opened.message());
    quorv::Result<void> done;
    if (mode == QLatin1String("rename") && args.size() == 4) {
        say("go");
        done = catalogue.renameGame(args[2], args[3]);
    } else if (mode == QLatin1String("delete") && args.size() == 3) {
        say("go");
        done = catalogue.deleteGame(args[2]);
    } else if (mode == QLatin1String("add") && args.size() == 4) {
        const int count = args[3].toInt();
        int added = 0;
        for (int i = 0; i < count; ++i) {
            const quorv::Result<int> spell = catalogue.addSpell(
                args[2],
                QStringLiteral("Sort %1 de %2").arg(i).arg(QCoreApplication::applicationPid()),
                QStringLiteral("{\\rtf1 x}"));
            if (spell)
                ++added;
            else
                std::fprintf(stderr, "%s\n", qPrintable(spell.message()));
            done = spell ? quorv::Result<void>() : quorv::Result<void>(spell.failure());
            QThread::msleep(20); // a user's pace, however quick
        }
        say("added " + QByteArray::number(added));
        if (added != count && done)
            return fail(QString());
    } else {
        return fail(QStringLiteral("unknown request"));
    }
    if (!done)
        return fail(done.message());
    say("done");
    return 0;
}

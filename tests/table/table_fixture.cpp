// The catalogue of the browser's tests: "table_fixture make FILE COUNT" makes it,
// "table_fixture teach FILE NAME WORD" teaches MERLIN a new spell NAME whose
// description holds WORD.
#include "table_fixture.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("make"))
        return quorv::table_fixture::makeCatalogue(args[2], args[3].toInt()) ? 0 : 1;
    if (args.size() == 5 && args[1] == QLatin1String("teach"))
        return quorv::table_fixture::teach(
                   args[2], args[3],
                   QStringLiteral("{\\rtf1\\ansi Nouveau {\\b %1}\\par}").arg(args[4]))
                   ? 0
                   : 1;
    std::fputs("Utilisation : table_fixture make FICHIER N | teach FICHIER NOM MOT\n", stderr);
    return 2;
}

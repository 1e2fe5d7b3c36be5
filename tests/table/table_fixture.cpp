// The catalogue of the browser's tests: "table_fixture make FILE COUNT" makes it,
// "table_fixture teach FILE NAME WORD" teaches MERLIN a new spell NAME whose
// description holds WORD; "table_fixture words FILE" writes the name and the text
// of each spell MERLIN knows, one a line.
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
    if (args.size() == 3 && args[1] == QLatin1String("words")) {
        quorv::Catalogue::setDescriptionText(quorv::plainTextOfStoredRtf);
        quorv::Catalogue catalogue;
        if (!catalogue.open(args[2], quorv::Catalogue::OpenMode::ReadOnly))
            return 1;
        const auto chosen = catalogue.chosenOf(quorv::table_fixture::kCharacter);
        if (!chosen || !*chosen)
            return 1;
        const auto known =
            catalogue.resolve(quorv::bQuorv::Decouper(**chosen, QStringLiteral(",")));
        if (!known)
            return 1;
        for (const quorv::SpellRef &ref : *known) {
            const auto spell = catalogue.spell(ref.num);
            if (!spell || !*spell)
                return 1;
            QString text = (*spell)->name + QLatin1Char(' ') +
                           quorv::plainTextOfStoredRtf((*spell)->description.toUtf8());
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
        }
        return 0;
    }
    std::fputs(
        "Utilisation : table_fixture make FICHIER N | teach FICHIER NOM MOT | words FICHIER\n",
        stderr);
    return 2;
}

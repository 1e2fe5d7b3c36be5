#include "commands/install_commands.h"

#include "commands/bquorv.h"
#include "main_window/fquorv.h"

namespace quorv
{

void installCommands(fQUORV &f, const Services &services)
{
    const Services s = services;
    fQUORV *w = &f;

    QObject::connect(&f, &fQUORV::loaded, &f, [w, s] {
        bQuorv::ChargerListe(*w, s, Genre::Jeu);
        bQuorv::ChargerListe(*w, s, Genre::Perso);
    });
    QObject::connect(&f, &fQUORV::gameChosen, &f,
                     [w, s](const QString &game) { bQuorv::ChargerJeu(*w, s, game); });
    QObject::connect(&f, &fQUORV::characterChosen, &f,
                     [w, s](const QString &, const QString &game) {
                         // A character of another game makes its game current first;
                         // that reload reads the character's spells as well.
                         if (game != w->L[0]->text())
                             bQuorv::ChargerJeu(*w, s, game);
                         else
                             bQuorv::ChargerConnus(*w, s);
                     });
}

} // namespace quorv

#include "commands/install_commands.h"

#include "commands/bquorv.h"
#include "commands/editor_commands.h"
#include "commands/game_sharing.h"
#include "commands/install_cards.h"
#include "commands/install_search.h"
#include "commands/live_refresh.h"
#include "commands/sheet_commands.h"
#include "editor/fmodif.h"
#include "main_window/fquorv.h"
#include "table_window/install_table.h"

namespace quorv
{

void installCommands(fQUORV &f, const Services &services)
{
    const Services s = services;
    fQUORV *w = &f;

    // Buttons 0 to 8: 3 × kind + action (0 new, 1 modify, 2 delete).
    f.setCommand(0, [w, s] { bQuorv::Nouveau(*w, s, Jeu); });
    f.setCommand(1, [w, s] { bQuorv::Modifier(*w, s, Jeu); });
    f.setCommand(2, [w, s] { bQuorv::Supprimer(*w, s, Jeu); });
    f.setCommand(3, [w, s] { bQuorv::Nouveau(*w, s, Perso); });
    f.setCommand(4, [w, s] { bQuorv::Modifier(*w, s, Perso); });
    f.setCommand(5, [w, s] { bQuorv::Supprimer(*w, s, Perso); });
    // Buttons 6 and 7 (new spell, modify spell) open the spell editor, 9 and 10
    // show and print the sheet: each is installed below with its window.
    f.setCommand(8, [w, s] { bQuorv::Supprimer(*w, s, Sort); });

    QObject::connect(&f, &fQUORV::loaded, &f, [w, s] {
        bQuorv::ChargerListe(*w, s, Jeu);
        bQuorv::ChargerListe(*w, s, Perso);
    });
    QObject::connect(&f, &fQUORV::gameChosen, &f,
                     [w, s](const QString &game) { bQuorv::ChoisirJeu(*w, s, game); });
    QObject::connect(&f, &fQUORV::characterChosen, &f,
                     [w, s](const QString &name, const QString &game) {
                         bQuorv::ChoisirPerso(*w, s, name, game);
                     });
    QObject::connect(&f, &fQUORV::spellListDoubleClicked, &f,
                     [w, s](fQUORV::Place place) { bQuorv::ChangerConnus(*w, s, place); });

    // Changes committed by other programs sharing the catalogue; owned by the window.
    auto *live = new LiveRefresh(f, s);

    f.setCommand(9, [w, s] { bQuorv::Feuille(*w, s); });
    f.setCommand(10, [w, s] { bQuorv::Imprimer(*w, s); });
    installCards(f, s);

    installGameSharing(f, s);
    installTable(f, s);

    if (s.editor) {
        f.setCommand(6, [w, s] { bQuorv::Nouveau(*w, s, Sort); });
        f.setCommand(7, [w, s] { bQuorv::Modifier(*w, s, Sort); });
        bQuorv::installEditor(*w, s);
    }

    installSearch(f, s, *live);
}

} // namespace quorv

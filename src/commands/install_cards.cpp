/*
 * Puts the card and PDF commands in the main window's right-click menus. Each command is built
 * once by entry as a QAction owned by the window, with its shortcut, and the same action object
 * can appear in several menus: the known-spell cards and the sheet PDF sit both under the known
 * spells and under the sheet.
 */
#include "commands/install_cards.h"

#include "commands/card_commands.h"
#include "main_window/fquorv.h"

#include <QAction>
#include <QKeySequence>

namespace quorv
{

namespace
{

// run is moved into the connected lambda, which keeps it for the action's life; the action is a
// child of the window and goes with it.
QAction *entry(fQUORV &f, const QString &text, const QKeySequence &keys, std::function<void()> run)
{
    auto *action = new QAction(text, &f);
    action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, &f, [run = std::move(run)] { run(); });
    return action;
}

} // namespace

void installCards(fQUORV &f, const Services &services)
{
    const Services s = services;
    fQUORV *w = &f;
    using Place = fQUORV::Place;
    using bQuorv::CardSpells;

    QAction *sheetPdf = entry(f, QStringLiteral("Enregistrer la Feuille en PDF…"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
                              [w, s] { bQuorv::FeuillePdf(*w, s); });
    // Printing the sheet runs command 10 through B_Click, the same path as that button.
    QAction *printSheet = entry(f, QStringLiteral("Imprimer la Feuille"),
                                QKeySequence(Qt::CTRL | Qt::Key_P), [w] { w->B_Click(10); });
    QAction *knownCards =
        entry(f, QStringLiteral("Imprimer les cartes de sorts"), QKeySequence(Qt::CTRL | Qt::Key_K),
              [w, s] { bQuorv::Cartes(*w, s, CardSpells::Known); });
    QAction *knownCardsPdf = entry(f, QStringLiteral("Enregistrer les cartes en PDF…"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
                                   [w, s] { bQuorv::CartesPdf(*w, s, CardSpells::Known); });
    QAction *gameCards =
        entry(f, QStringLiteral("Imprimer les cartes du jeu"), QKeySequence(Qt::CTRL | Qt::Key_J),
              [w, s] { bQuorv::Cartes(*w, s, CardSpells::Game); });
    QAction *gameCardsPdf = entry(f, QStringLiteral("Enregistrer les cartes du jeu en PDF…"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J),
                                  [w, s] { bQuorv::CartesPdf(*w, s, CardSpells::Game); });
    QAction *chosenCards = entry(f, QStringLiteral("Imprimer les cartes des sorts choisis"),
                                 QKeySequence(Qt::CTRL | Qt::Key_L),
                                 [w, s] { bQuorv::Cartes(*w, s, CardSpells::Selected); });
    QAction *chosenCardsPdf =
        entry(f, QStringLiteral("Enregistrer les cartes des sorts choisis en PDF…"),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
              [w, s] { bQuorv::CartesPdf(*w, s, CardSpells::Selected); });

    // Adding the same QAction to several menus shares one trigger and one shortcut, so each
    // shortcut is defined only once.
    for (QAction *action : {knownCards, knownCardsPdf, sheetPdf})
        f.addMenuAction(Place::KnownSpells, action);
    for (QAction *action : {gameCards, gameCardsPdf, chosenCards, chosenCardsPdf})
        f.addMenuAction(Place::GameSpells, action);
    for (QAction *action : {printSheet, sheetPdf, knownCards, knownCardsPdf})
        f.addMenuAction(Place::Sheet, action);
}

} // namespace quorv

#pragma once

#include "commands/bquorv.h"

#include <QStringList>

namespace quorv
{

// Sharing games: the game list's right-click entries "Exporter le jeu…" and
// "Importer un jeu…", files dropped onto the window (a game file imported, RTF and
// text files dropped onto the game's spells made its spells).
void installGameSharing(fQUORV &f, const Services &s);

} // namespace quorv

namespace quorv::bQuorv
{

// Writes the current game (and, when the user says so, its characters) to a file
// the user names, proposed as <JEU>.quorv.
void ExporterJeu(fQUORV &f, const Services &s);

// Imports a game from a file (asked for when `path` is empty): a game file, a
// whole catalogue (the user chooses the game) or the Access file of the Windows
// program. A game of the same name is merged into, or the game takes another name,
// as the user chooses. The import itself runs on a worker with its own connection,
// beside a window that goes on answering; a box tells how far it is, and
// « Annuler » stops it with nothing written. A summary follows; the lists show the
// imported game.
void ImporterJeu(fQUORV &f, const Services &s, const QString &path = QString());

// Makes spells of the current game from RTF and text files, named after them;
// the files refused are named in the summary with the reason.
void DeposerSorts(fQUORV &f, const Services &s, const QStringList &paths);

} // namespace quorv::bQuorv

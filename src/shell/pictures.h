#pragma once

#include <QImage>
#include <QPixmap>

namespace quorv
{

// The program's pictures: brick-wall backgrounds of the three windows and the
// stone-tile button faces. They are painted once, the first time they are asked for.
enum class Picture {
    MainBackground,   // 800 × 600 grey brick wall
    SplashBackground, // 286 × 198
    EditorBackground, // 640 × 480
    LetterN,          // 34 × 32 tiles
    LetterM,
    LetterS,
    VerticalBars,
    HorizontalBars,
    Cross,
    WordFeuille, // 117 × 32 tiles
    WordImprimer,
    WordJeu,
    WordPerso,
    WindowIcon, // 32 × 32
    WordNom,    // 77 × 21 word pictures of the editor
    WordEffet,
    WordEcrire,
    WordSortir,
    SearchBackground, // 520 × 440 brick wall of the search window
    WordChercher,     // 77 × 21, like the editor's words
    BoxEmpty,         // 21 × 21 tiles of the search window's toggle
    BoxTicked,
};

QImage pictureImage(Picture picture);
QPixmap picture(Picture picture);

} // namespace quorv

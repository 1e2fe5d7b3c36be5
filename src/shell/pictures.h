#pragma once

#include <QImage>
#include <QList>
#include <QThread>

#include <memory>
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
    ShareBackground, // 520 × 480 brick wall of the table's share window
    // Keep last: the number of pictures.
    Count,
};

QImage pictureImage(Picture picture);
QPixmap picture(Picture picture);

// Paints the pictures given, in their order, on a thread of its own, for the
// windows to find them ready: a picture asked for while it is being painted is
// waited for, one not yet begun is painted by the thread that asks. The thread
// is waited for when this object goes, so the words drawn there are done with
// before the application object goes.
class PicturesInBackground
{
public:
    explicit PicturesInBackground(const QList<Picture> &pictures);
    ~PicturesInBackground();
    PicturesInBackground(const PicturesInBackground &) = delete;
    PicturesInBackground &operator=(const PicturesInBackground &) = delete;

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace quorv

#include "shell/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <map>

namespace quorv
{

namespace
{

int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Grain: small per-pixel variations so that flat colours read as stone.
void addGrain(QImage &image, const QRect &area, int strength, quint32 seed)
{
    QRandomGenerator rng(seed);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const int d = static_cast<int>(rng.bounded(2 * strength + 1)) - strength;
            const QRgb c = line[x];
            line[x] =
                qRgb(clampByte(qRed(c) + d), clampByte(qGreen(c) + d), clampByte(qBlue(c) + d));
        }
    }
}

QImage brickWall(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    const QColor mortar(58, 58, 60);
    image.fill(mortar);
    QPainter p(&image);
    QRandomGenerator rng(seed);
    const int brickW = 46, brickH = 20, joint = 3;
    for (int row = 0; row * brickH < height; ++row) {
        const int y = row * brickH;
        const int offset = (row % 2) ? -brickW / 2 : 0;
        for (int x = offset; x < width; x += brickW) {
            const int shade = 112 + static_cast<int>(rng.bounded(38));
            const int tint = static_cast<int>(rng.bounded(7)) - 3;
            const QRect brick(x + joint / 2, y + joint / 2, brickW - joint, brickH - joint);
            QLinearGradient face(brick.topLeft(), brick.bottomLeft());
            face.setColorAt(0, QColor(shade + 10, shade + 10 + tint, shade + 12));
            face.setColorAt(1, QColor(shade - 14, shade - 14 + tint, shade - 11));
            p.fillRect(brick, face);
            // Light from the top left: a bright upper edge, a dark lower one.
            p.setPen(QColor(clampByte(shade + 40), clampByte(shade + 40), clampByte(shade + 42)));
            p.drawLine(brick.topLeft(), brick.topRight());
            p.drawLine(brick.topLeft(), brick.bottomLeft());
            p.setPen(QColor(shade - 45, shade - 45, shade - 43));
            p.drawLine(brick.bottomLeft(), brick.bottomRight());
            p.drawLine(brick.topRight(), brick.bottomRight());
        }
    }
    p.end();
    addGrain(image, image.rect(), 9, seed + 1);
    return image;
}

QImage stoneTile(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient face(0, 0, width, height);
    face.setColorAt(0, QColor(138, 136, 132));
    face.setColorAt(1, QColor(96, 95, 92));
    p.fillRect(image.rect(), face);
    p.end();
    addGrain(image, image.rect(), 12, seed);
    QPainter q(&image);
    // Bevel: two pixels of light on the top and left, two of shade on the bottom and right.
    for (int i = 0; i < 2; ++i) {
        q.setPen(QColor(205, 203, 198, i ? 150 : 255));
        q.drawLine(i, i, width - 1 - i, i);
        q.drawLine(i, i, i, height - 1 - i);
        q.setPen(QColor(40, 40, 38, i ? 150 : 255));
        q.drawLine(i, height - 1 - i, width - 1 - i, height - 1 - i);
        q.drawLine(width - 1 - i, i, width - 1 - i, height - 1 - i);
    }
    return image;
}

// White lettering with a dark drop shadow, centred on the tile.
void letter(QImage &image, const QString &text, int pixelSize)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(pixelSize);
    p.setFont(font);
    const QRect area = image.rect().adjusted(0, -1, 0, -1);
    p.setPen(QColor(20, 20, 20, 200));
    p.drawText(area.translated(1, 1), Qt::AlignCenter, text);
    p.setPen(Qt::white);
    p.drawText(area, Qt::AlignCenter, text);
}

void drawShape(QImage &image, const QPainterPath &path)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path.translated(1, 1), QColor(20, 20, 20, 200));
    p.fillPath(path, Qt::white);
}

QImage paint(Picture which)
{
    switch (which) {
    case Picture::MainBackground:
        return brickWall(800, 600, 11);
    case Picture::SplashBackground:
        return brickWall(286, 198, 12);
    case Picture::EditorBackground:
        return brickWall(640, 480, 13);
    case Picture::LetterN:
    case Picture::LetterM:
    case Picture::LetterS: {
        QImage tile = stoneTile(34, 32, 20 + static_cast<int>(which));
        const QString text = which == Picture::LetterN   ? QStringLiteral("n")
                             : which == Picture::LetterM ? QStringLiteral("m")
                                                         : QStringLiteral("s");
        letter(tile, text, 22);
        return tile;
    }
    case Picture::VerticalBars: {
        QImage tile = stoneTile(34, 32, 30);
        QPainterPath path;
        path.addRoundedRect(QRectF(10, 7, 5, 18), 1.5, 1.5);
        path.addRoundedRect(QRectF(19, 7, 5, 18), 1.5, 1.5);
        drawShape(tile, path);
        return tile;
    }
    case Picture::HorizontalBars: {
        QImage tile = stoneTile(34, 32, 31);
        QPainterPath path;
        path.addRoundedRect(QRectF(8, 9, 18, 5), 1.5, 1.5);
        path.addRoundedRect(QRectF(8, 18, 18, 5), 1.5, 1.5);
        drawShape(tile, path);
        return tile;
    }
    case Picture::Cross: {
        QImage tile = stoneTile(34, 32, 32);
        QPainterPath stroke;
        stroke.moveTo(10, 8);
        stroke.lineTo(24, 23);
        stroke.moveTo(24, 8);
        stroke.lineTo(10, 23);
        QPainterPathStroker stroker;
        stroker.setWidth(4.5);
        stroker.setCapStyle(Qt::RoundCap);
        drawShape(tile, stroker.createStroke(stroke));
        return tile;
    }
    case Picture::WordFeuille:
    case Picture::WordImprimer:
    case Picture::WordJeu:
    case Picture::WordPerso: {
        QImage tile = stoneTile(117, 32, 40 + static_cast<int>(which));
        const QString text = which == Picture::WordFeuille    ? QStringLiteral("Feuille")
                             : which == Picture::WordImprimer ? QStringLiteral("Imprimer")
                             : which == Picture::WordJeu      ? QStringLiteral("Jeu")
                                                              : QStringLiteral("Perso");
        letter(tile, text, 16);
        return tile;
    }
    case Picture::WindowIcon: {
        QImage tile = stoneTile(32, 32, 50);
        letter(tile, QStringLiteral("Q"), 22);
        return tile;
    }
    }
    return QImage();
}

} // namespace

QImage pictureImage(Picture which)
{
    // Painted once per run; QImage (unlike QPixmap) may outlive the application object.
    static QMutex mutex;
    static std::map<Picture, QImage> painted;
    QMutexLocker lock(&mutex);
    auto it = painted.find(which);
    if (it == painted.end())
        it = painted.emplace(which, paint(which)).first;
    return it->second;
}

QPixmap picture(Picture which)
{
    return QPixmap::fromImage(pictureImage(which));
}

} // namespace quorv

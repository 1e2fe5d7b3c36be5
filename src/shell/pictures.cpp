#include "shell/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QThread>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <mutex>

namespace quorv
{

namespace
{

int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Grain: small per-pixel variations so that flat colours read as stone. A plain
// linear congruential sequence is plenty for noise and keeps start-up quick.
void addGrain(QImage &image, const QRect &area, int strength, quint32 seed)
{
    quint32 state = seed * 2654435761u + 1;
    const quint32 span = static_cast<quint32>(2 * strength + 1);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int d = static_cast<int>((state >> 16) % span) - strength;
            const QRgb c = line[x];
            line[x] =
                qRgb(clampByte(qRed(c) + d), clampByte(qGreen(c) + d), clampByte(qBlue(c) + d));
        }
    }
}

// A cheap hash for the shade of one brick: the same wall on every start.
quint32 mix(quint32 v)
{
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

// Fine grain for the walls: offsets in [-9, 9], read at a different phase on each
// row, so that no two neighbouring rows share their grain.
const std::array<qint8, 8192> &wallGrain()
{
    static const std::array<qint8, 8192> table = [] {
        std::array<qint8, 8192> t{};
        quint32 state = 2654435761u;
        for (qint8 &v : t) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<qint8>(static_cast<int>(((state >> 16) * 19u) >> 16) - 9);
        }
        return t;
    }();
    return table;
}

// The wall is on the start-up path: each row is laid out brick by brick as spans
// of one colour, then the grain is added to all three channels at once (no
// channel can leave 0..255, so no clamping is needed).
QImage brickWall(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    constexpr int brickW = 46, brickH = 20;
    constexpr int top = 1, bottom = brickH - 3; // mortar rows: 0, 18, 19
    constexpr int left = 1, right = brickW - 3; // mortar columns: 0, 44, 45
    constexpr int mortar = 58;
    const std::array<qint8, 8192> &grain = wallGrain();
    constexpr int grainMask = 8191;
    auto grey = [](int v, int tint) { return qRgb(v, v + tint, v + 2); };

    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int row = y / brickH;
        const int ly = y % brickH;
        const QRgb mortarColour = grey(mortar, 0);
        if (ly < top || ly > bottom) {
            std::fill(line, line + width, mortarColour);
        } else {
            const int rowLight = 10 - (24 * (ly - top)) / (bottom - top);
            // The first brick of odd rows starts half a brick to the left.
            int x = (row % 2) ? -brickW / 2 : 0;
            for (int col = 0; x < width; ++col, x += brickW) {
                const quint32 h = mix(seed ^ (static_cast<quint32>(row) * 7919u) ^
                                      (static_cast<quint32>(col) * 104729u));
                const int shade = 112 + static_cast<int>(h % 38);
                const int tint = static_cast<int>((h >> 8) % 7) - 3;
                // Light from the top left: bright upper and left edges, dark lower and right.
                const QRgb lit = grey(shade + 40, tint);
                const QRgb dark = grey(shade - 45, tint);
                const QRgb face = ly == top      ? lit
                                  : ly == bottom ? dark
                                                 : grey(shade + rowLight, tint);
                auto span = [&](int from, int to, QRgb colour) {
                    from = std::max(from + x, 0);
                    to = std::min(to + x, width);
                    if (from < to)
                        std::fill(line + from, line + to, colour);
                };
                span(0, left, mortarColour);
                span(left, left + 1, lit);
                span(left + 1, right, face);
                span(right, right + 1, ly == top ? lit : dark);
                span(right + 1, brickW, mortarColour);
            }
        }
        // The row's grain is read from its phase on, in runs up to the table's end
        // and then from its start, so that each run is one plain loop.
        const int phase = (y * 1021 + static_cast<int>(seed) * 613) & grainMask;
        for (int px = 0; px < width;) {
            const int at = (phase + px) & grainMask;
            const int run = std::min(width - px, grainMask + 1 - at);
            QRgb *out = line + px;
            const qint8 *g = grain.data() + at;
            for (int i = 0; i < run; ++i)
                out[i] = static_cast<QRgb>(static_cast<int>(out[i]) + g[i] * 0x010101);
            px += run;
        }
    }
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

// A layout button: two white rounded bars on a stone tile.
QImage twoBars(quint32 seed, const QRectF &first, const QRectF &second)
{
    QImage tile = stoneTile(34, 32, seed);
    QPainterPath path;
    path.addRoundedRect(first, 1.5, 1.5);
    path.addRoundedRect(second, 1.5, 1.5);
    drawShape(tile, path);
    return tile;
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
    case Picture::VerticalBars:
        return twoBars(30, QRectF(10, 7, 5, 18), QRectF(19, 7, 5, 18));
    case Picture::HorizontalBars:
        return twoBars(31, QRectF(8, 9, 18, 5), QRectF(8, 18, 18, 5));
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
    case Picture::WordNom:
    case Picture::WordEffet:
    case Picture::WordEcrire:
    case Picture::WordSortir: {
        QImage tile = stoneTile(77, 21, 60 + static_cast<int>(which));
        const QString text = which == Picture::WordNom      ? QStringLiteral("nom\u00A0:")
                             : which == Picture::WordEffet  ? QStringLiteral("effet\u00A0:")
                             : which == Picture::WordEcrire ? QStringLiteral("écrire")
                                                            : QStringLiteral("sortir");
        letter(tile, text, 13);
        return tile;
    }
    case Picture::SearchBackground:
        return brickWall(520, 440, 14);
    case Picture::ShareBackground:
        return brickWall(520, 480, 15);
    case Picture::WordChercher: {
        QImage tile = stoneTile(77, 21, 70);
        letter(tile, QStringLiteral("chercher"), 13);
        return tile;
    }
    case Picture::BoxEmpty:
    case Picture::BoxTicked: {
        QImage tile = stoneTile(21, 21, 71);
        QPainterPath box;
        box.addRect(QRectF(5, 5, 11, 11));
        QPainterPathStroker outline;
        outline.setWidth(1.6);
        QPainterPath shape = outline.createStroke(box);
        if (which == Picture::BoxTicked) {
            QPainterPath tick;
            tick.moveTo(7, 10.5);
            tick.lineTo(10, 13.5);
            tick.lineTo(15, 6.5);
            QPainterPathStroker pen;
            pen.setWidth(2.4);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            shape = shape.united(pen.createStroke(tick));
        }
        drawShape(tile, shape);
        return tile;
    }
    case Picture::WindowIcon: {
        QImage tile = stoneTile(32, 32, 50);
        letter(tile, QStringLiteral("Q"), 22);
        return tile;
    }
    case Picture::Count:
        break;
    }
    return QImage();
}

} // namespace

namespace
{

constexpr int kPictureCount = static_cast<int>(Picture::Count);

// One picture, painted once per run by the first thread that asks for it; the
// others asking meanwhile wait for it. QImage (unlike QPixmap) may outlive the
// application object.
struct Painted {
    std::once_flag once;
    QImage image;
};

Painted &paintedOf(Picture which)
{
    static std::array<Painted, kPictureCount> painted;
    return painted[static_cast<size_t>(which)];
}

} // namespace

QImage pictureImage(Picture which)
{
    Painted &p = paintedOf(which);
    std::call_once(p.once, [&p, which] { p.image = paint(which); });
    return p.image;
}

PicturesInBackground::PicturesInBackground(const QList<Picture> &pictures)
    : m_thread(QThread::create([pictures] {
          for (Picture which : pictures)
              pictureImage(which);
      }))
{
    m_thread->start();
}

PicturesInBackground::~PicturesInBackground()
{
    m_thread->wait();
}

QPixmap picture(Picture which)
{
    return QPixmap::fromImage(pictureImage(which));
}

} // namespace quorv

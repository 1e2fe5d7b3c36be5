/*
 * Paints the program's icon from a 256-unit design scaled to the requested size: a stone tile with
 * a gradient, grain on larger sizes, a bevel stroke, a white Q with a shadow, and a gold spark.
 * Sizes below 32 use a bolder variant with a thicker ring and bevel and a larger spark, and drop
 * the shadow and glow. DrawnIconEngine calls applicationIcon only when Qt asks for a size. paint()
 * draws the icon afresh each time, while pixmap() caches one pixmap per side.
 */
#include "shell/app_icon.h"

#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace quorv
{

namespace
{

// The Q: an oval ring and a tail across its lower right, in a 256-unit square.
QPainterPath letterQ(bool small)
{
    // Below 32 pixels the ring is thicker so the hole stays open; at 16 pixels, 34 units scale to
    // about 2.1 pixels.
    const qreal thickness = small ? 34 : 28;
    QPainterPath ring;
    ring.addEllipse(QPointF(122, 126), 72, 78);
    QPainterPath hole;
    hole.addEllipse(QPointF(122, 126), 72 - thickness, 78 - thickness);
    // Subtracting the inner ellipse leaves the ring; at thickness 28 the hole has radii 44 by 50
    // inside radii 72 by 78.
    QPainterPath q = ring.subtracted(hole);

    QPainterPath tail;
    // The tail is built around the origin, two units taller than the ring is thick, then rotated
    // 42 degrees and moved onto the ring's lower right.
    tail.addRoundedRect(QRectF(-16, -thickness / 2 - 1, 92, thickness + 2), 9, 9);
    QTransform place;
    place.translate(150, 164);
    place.rotate(42);
    return q.united(place.map(tail));
}

// A four-pointed spark, the magic of the spells.
QPainterPath spark(QPointF centre, qreal radius)
{
    QPainterPath path;
    // Control points at 22 percent of the radius pinch each side inward so the four tips stay
    // sharp; radius 38 gives a waist of about 8.4.
    const qreal waist = radius * 0.22;
    path.moveTo(centre + QPointF(0, -radius));
    path.quadTo(centre + QPointF(waist, -waist), centre + QPointF(radius, 0));
    path.quadTo(centre + QPointF(waist, waist), centre + QPointF(0, radius));
    path.quadTo(centre + QPointF(-waist, waist), centre + QPointF(-radius, 0));
    path.quadTo(centre + QPointF(-waist, -waist), centre + QPointF(0, -radius));
    path.closeSubpath();
    return path;
}

// Grain so that the face reads as stone: the same on every run.
void addGrain(QImage &image, const QRectF &area, int strength)
{
    // A fixed seed, and one state step per pixel in row order, so the pattern depends only on the
    // box.
    quint32 state = 2654435761u;
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The high bits give an offset in [-strength, strength]; strength 10 yields 21 values
            // from -10 to 10.
            const int d = int((state >> 16) % quint32(2 * strength + 1)) - strength;
            const QRgb c = line[x];
            const int a = qAlpha(c);
            // Transparent pixels outside the rounded tile are skipped, but they have already
            // advanced the state.
            if (a == 0)
                continue;
            // Premultiplied: a channel never exceeds the alpha.
            auto shift = [a, d](int v) { return std::clamp(v + d * a / 255, 0, a); };
            // The offset is scaled by alpha, so half-transparent edge pixels shift by half as
            // much.
            line[x] = qRgba(shift(qRed(c)), shift(qGreen(c)), shift(qBlue(c)), a);
        }
    }
}

} // namespace

QImage applicationIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const bool small = size < 32;
    // At size 64 the scale is 0.25, so the tile's 10..246 units land on pixels 2.5..61.5.
    const qreal scale = size / 256.0;
    const QRectF tile(10, 10, 236, 236);
    const qreal corner = small ? 30 : 40;

    {
        // This painter ends with its scope before addGrain edits scan lines directly; a second
        // painter then continues on top.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        // A soft shadow under the tile.
        if (!small) {
            QPainterPath shadow;
            shadow.addRoundedRect(tile.translated(0, 6), corner, corner);
            p.fillPath(shadow, QColor(0, 0, 0, 70));
        }
        QPainterPath face;
        face.addRoundedRect(tile, corner, corner);
        QLinearGradient stone(tile.topLeft(), tile.bottomRight());
        stone.setColorAt(0, QColor(158, 155, 149));
        stone.setColorAt(0.55, QColor(118, 116, 111));
        stone.setColorAt(1, QColor(78, 77, 74));
        p.fillPath(face, stone);
    }
    // addGrain works in pixels, not in the painter's units, so the tile is scaled by hand.
    if (size >= 48)
        addGrain(image, QRectF(tile.topLeft() * scale, tile.size() * scale), 10);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // Bevel: light on the upper left edge, shade on the lower right.
    QLinearGradient bevel(tile.topLeft(), tile.bottomRight());
    bevel.setColorAt(0, QColor(236, 234, 228, 230));
    bevel.setColorAt(0.5, QColor(160, 158, 152, 60));
    bevel.setColorAt(1, QColor(28, 28, 26, 230));
    const qreal edge = small ? 16 : 10;
    QPainterPath rim;
    // The rim is inset by half the pen width so the stroke's outer edge meets the tile's edge; the
    // corner radius shrinks equally to stay concentric.
    rim.addRoundedRect(tile.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), corner - edge / 2,
                       corner - edge / 2);
    p.strokePath(rim, QPen(QBrush(bevel), edge));

    // The letter, white, with a carved shadow below and to the right.
    const QPainterPath q = letterQ(small);
    // The shadow is the same Q offset down and right, filled first so that the chalk Q covers all
    // of it but a lower right edge.
    p.fillPath(q.translated(small ? 8 : 5, small ? 8 : 6), QColor(18, 18, 18, 190));
    QLinearGradient chalk(QPointF(0, 48), QPointF(0, 230));
    chalk.setColorAt(0, QColor(255, 255, 255));
    chalk.setColorAt(1, QColor(222, 220, 214));
    p.fillPath(q, chalk);

    // The spark, with a glow around it.
    const QPointF at(194, 62);
    const qreal radius = small ? 46 : 38;
    // The glow reaches 1.5 times the spark's radius (57 units at radius 38) and fades to
    // transparent.
    if (!small) {
        QRadialGradient glow(at, radius * 1.5);
        glow.setColorAt(0, QColor(255, 226, 120, 170));
        glow.setColorAt(1, QColor(255, 200, 60, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(at, radius * 1.5, radius * 1.5);
    }
    QRadialGradient gold(at, radius);
    gold.setColorAt(0, QColor(255, 250, 215));
    gold.setColorAt(0.5, QColor(255, 214, 80));
    gold.setColorAt(1, QColor(214, 150, 20));
    p.fillPath(spark(at, radius), gold);
    p.strokePath(spark(at, radius), QPen(QColor(120, 80, 10, 160), small ? 5 : 2.5));
    return image;
}

namespace
{

// Draws the icon at the size asked, when it is asked: nothing is drawn at start.
class DrawnIconEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // Centres the largest square that fits in rect and draws a freshly painted icon of that
        // side, bypassing the cache.
        const int side = qMin(rect.width(), rect.height());
        const QRect square(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawImage(square, applicationIcon(side));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // A non-square request uses its shorter side, at least 1; each side is painted once and
        // then served from m_drawn.
        const int side = qMax(1, qMin(size.width(), size.height()));
        auto it = m_drawn.find(side);
        if (it == m_drawn.end())
            it = m_drawn.insert(side, QPixmap::fromImage(applicationIcon(side)));
        return *it;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        // Reports the theme's sizes, though any side can be drawn.
        for (const int side : kApplicationIconSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }
    QIconEngine *clone() const override { return new DrawnIconEngine(*this); }

private:
    QHash<int, QPixmap> m_drawn;
};

} // namespace

QIcon applicationIconSet()
{
    // QIcon takes ownership of the engine.
    return QIcon(new DrawnIconEngine);
}

} // namespace quorv

#include "editor/toolbar_images.h"

#include "shell/borderless_window.h"

#include <QFont>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace quorv
{

namespace
{

enum class Glyph { Bold, Italic, Underline, Left, Right, Centre };

// Glyph of each pair, in index order: 0-1 bold, 2-3 italic, 4-5 underline,
// 6-7 left, 8-9 right, 10-11 centre.
constexpr Glyph glyphs[6] = {Glyph::Bold, Glyph::Italic, Glyph::Underline,
                             Glyph::Left, Glyph::Right,  Glyph::Centre};

// The letters stand on the brick wall when off: a heavy serif keeps them legible.
QFont letterFont(QFont::Weight weight, bool italic)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(16);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

void drawGlyph(QPainter &p, Glyph glyph, const QPointF &offset)
{
    p.save();
    p.translate(offset);
    p.setPen(Qt::black);
    const QRectF box(0, 0, ToolbarImageWidth, ToolbarImageHeight);
    switch (glyph) {
    case Glyph::Bold:
        p.setFont(letterFont(QFont::Black, false));
        p.drawText(box.adjusted(0, -1, 0, -1), Qt::AlignCenter, QStringLiteral("G"));
        break;
    case Glyph::Italic:
        p.setFont(letterFont(QFont::DemiBold, true));
        p.drawText(box.adjusted(0, -1, 0, -1), Qt::AlignCenter, QStringLiteral("I"));
        break;
    case Glyph::Underline: {
        p.setFont(letterFont(QFont::DemiBold, false));
        p.drawText(box.adjusted(0, -2, 0, -2), Qt::AlignCenter, QStringLiteral("S"));
        p.fillRect(QRectF(6, 17, 11, 1.5), Qt::black);
        break;
    }
    case Glyph::Left:
    case Glyph::Right:
    case Glyph::Centre: {
        // Five lines, long and short in turn, flush to one side or centred.
        constexpr int full = 13, part = 8, left = 5;
        for (int i = 0; i < 5; ++i) {
            const int w = i % 2 ? part : full;
            int x = left;
            if (glyph == Glyph::Right)
                x = left + full - w;
            else if (glyph == Glyph::Centre)
                x = left + (full - w) / 2 + (full - w) % 2;
            p.fillRect(QRectF(x, 5 + 3 * i, w, 1), Qt::black);
        }
        break;
    }
    }
    p.restore();
}

// The pressed-in ground: light dots, a dark edge along the top and the left and a
// light one along the bottom and the right.
void drawPressedGround(QPainter &p)
{
    p.fillRect(0, 0, ToolbarImageWidth, ToolbarImageHeight, QColor(236, 236, 232));
    for (int y = 1; y < ToolbarImageHeight - 1; ++y)
        for (int x = 1 + (y % 2); x < ToolbarImageWidth - 1; x += 2)
            p.fillRect(x, y, 1, 1, QColor(255, 255, 255));
    const QColor dark(96, 96, 96), shade(160, 160, 156), light(255, 255, 255);
    p.fillRect(0, 0, ToolbarImageWidth, 1, dark);
    p.fillRect(0, 0, 1, ToolbarImageHeight, dark);
    p.fillRect(1, 1, ToolbarImageWidth - 2, 1, shade);
    p.fillRect(1, 1, 1, ToolbarImageHeight - 2, shade);
    p.fillRect(0, ToolbarImageHeight - 1, ToolbarImageWidth, 1, light);
    p.fillRect(ToolbarImageWidth - 1, 0, 1, ToolbarImageHeight, light);
}

void drawColourSquare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPointF tl(3, 3), tr(20, 3), br(20, 20), bl(3, 20), c(11.5, 11.5);
    auto triangle = [&](const QPointF &a, const QPointF &b, const QColor &colour) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    triangle(tl, tr, QColor(220, 0, 0));   // top: red
    triangle(tr, br, QColor(255, 220, 0)); // right: yellow
    triangle(br, bl, QColor(0, 60, 220));  // bottom: blue
    triangle(bl, tl, QColor(0, 170, 0));   // left: green
    p.setPen(QColor(0, 0, 0));
    p.drawRect(QRectF(3, 3, 17, 17));
}

QImage paint(int index)
{
    QImage image(ToolbarImageWidth, ToolbarImageHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (index == 12) {
        drawColourSquare(p);
        return image;
    }
    const Glyph glyph = glyphs[index / 2];
    if (index % 2) {
        drawPressedGround(p);
        drawGlyph(p, glyph, QPointF(1, 1)); // pressed in: the glyph sinks one pixel
    } else {
        // On the wall the black glyph crosses the dark mortar lines: a faint light
        // rim around its strokes keeps it readable there, and the ground stays clear.
        QImage strokes(image.size(), QImage::Format_ARGB32_Premultiplied);
        strokes.fill(Qt::transparent);
        {
            QPainter g(&strokes);
            g.setRenderHint(QPainter::TextAntialiasing);
            drawGlyph(g, glyph, QPointF(0, 0));
        }
        QImage rim = strokes;
        {
            QPainter r(&rim);
            r.setCompositionMode(QPainter::CompositionMode_SourceIn);
            r.fillRect(rim.rect(), QColor(232, 232, 226, 150));
        }
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    p.drawImage(QPoint(dx, dy), rim);
        p.drawImage(QPoint(0, 0), strokes);
    }
    return image;
}

} // namespace

QImage toolbarImage(int index)
{
    static QMutex mutex;
    static std::array<QImage, 13> painted;
    if (index < 0 || index > 12)
        return QImage();
    QMutexLocker lock(&mutex);
    QImage &image = painted[static_cast<size_t>(index)];
    if (image.isNull())
        image = paint(index);
    return image;
}

ToolbarImage::ToolbarImage(int index, const QString &toolTip, QWidget *parent)
    : PictureControl(index, parent)
{
    setPixmap(QPixmap::fromImage(toolbarImage(index)));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setToolTip(toolTip);
    BorderlessWindow::setArrowPointer(this);
}

void ToolbarImage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_click.press(event);
}

void ToolbarImage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_click.release(event, rect()))
        emit clicked(index());
}

} // namespace quorv

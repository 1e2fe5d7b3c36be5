#pragma once

#include <QLabel>

#include <optional>

class QMouseEvent;

namespace quorv
{

// A click of the left button as the program's controls count it: pressed on the
// control, then released over it. The other buttons make no click.
class LeftClick
{
public:
    void press(const QMouseEvent *event);
    // Whether this release ends a click on a control covering rect.
    bool release(const QMouseEvent *event, const QRect &rect);

private:
    bool m_held = false;
};

// A picture used as a button: it shows a single border while a mouse button is
// held on it and reports a click when the left button is released over it.
class PictureButton : public QLabel
{
    Q_OBJECT
public:
    PictureButton(int index, const QPixmap &face, const QString &toolTip, QWidget *parent);

    int index() const { return m_index; }
    bool looksPressed() const { return frameStyle() != QFrame::NoFrame; }

signals:
    void clicked(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_index;
    LeftClick m_click;
};

// A label whose size follows its text each time the text is set. Its text is
// shown as it is, never read as markup: it holds names as the user typed them.
// Given a width limit, a text wider than the limit is shown in a smaller size of
// the label's font, whole, rather than running into its neighbours.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AutoSizeLabel(QWidget *parent = nullptr) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
    }
    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }
    void setText(const QString &text);
    // The widest the label may grow, in pixels; 0: no limit.
    void setWidthLimit(int pixels);

private:
    void fit();

    bool m_autoSize = false;
    int m_widthLimit = 0;
    // The font the label was given, before any shrinking to fit.
    std::optional<QFont> m_fullFont;
    int m_fullTop = 0; // the label's top at that font
};

} // namespace quorv

#pragma once

#include <QLabel>

namespace quorv
{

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
    bool m_leftHeld = false;
};

// A label whose size follows its text each time the text is set.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }
    void setText(const QString &text);

private:
    bool m_autoSize = false;
};

} // namespace quorv

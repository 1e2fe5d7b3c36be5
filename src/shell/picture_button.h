#pragma once

#include <QLabel>

#include <optional>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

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

// A picture that acts as a button, for the keyboard and assistive technology as
// much as for the mouse: Tab reaches it (a click does not take the focus, so the
// mouse user sees the picture as it always was), Space and Return press it, and
// while it has the focus a ring in the program's gold and shade runs along its
// edge. To a screen reader it is a push button, or a check box with its state
// when it shows something on or off, named by what it does (accessibleName) with
// its shortcut as the description (accessibleDescription).
class PictureControl : public QLabel
{
    Q_OBJECT
public:
    PictureControl(int index, QWidget *parent);

    int index() const { return m_index; }
    // An on/off control: a check box to assistive technology, checked or not.
    void setCheckable(bool checkable) { m_checkable = checkable; }
    bool isCheckable() const { return m_checkable; }
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    // A press from the keyboard or assistive technology: the click a mouse gives.
    void press();

    // The focus ring's two tones: a dark line on the outer pixel, gold inside it,
    // so that one of them stands out on a light edge and the other on a dark one.
    static QColor ringShade() { return QColor(28, 18, 4); }
    static QColor ringGold() { return QColor(255, 204, 51); }

signals:
    void clicked(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_index;
    bool m_checkable = false;
    bool m_checked = false;
};

// A picture used as a button: it shows a single border while a mouse button is
// held on it and reports a click when the left button is released over it.
class PictureButton : public PictureControl
{
    Q_OBJECT
public:
    PictureButton(int index, const QPixmap &face, const QString &toolTip, QWidget *parent);

    bool looksPressed() const { return frameStyle() != QFrame::NoFrame; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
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

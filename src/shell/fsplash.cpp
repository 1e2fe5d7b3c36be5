#include "shell/fsplash.h"

#include "shell/help_opener.h"
#include "shell/pictures.h"
#include "shell/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace quorv
{

void SplashLabel::paintEvent(QPaintEvent *)
{
    // Lines end with CR LF in the text; only the line feeds break lines.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    QString shown = text();
    shown.remove(QLatin1Char('\r'));
    painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, shown);
}

void SplashLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A click is the left button's, as on the picture buttons.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

fSplash::fSplash(QWidget *mainWindow, HelpOpener &help)
    : BorderlessWindow(Picture::SplashBackground, Movable::No, Qt::Tool),
      m_main(mainWindow), m_help(help)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("QUORV"));
    setWindowIcon(picture(Picture::WindowIcon));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setStyleHint(QFont::SansSerif);
    verdana.setPointSizeF(14.25);
    verdana.setBold(true);
    setFont(verdana);
    setFocusPolicy(Qt::StrongFocus);

    L = new SplashLabel(this);
    L->setObjectName(QStringLiteral("L"));
    QPalette white = L->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    L->setPalette(white);
    L->setAttribute(Qt::WA_TranslucentBackground);
    connect(L, &SplashLabel::clicked, this, &QWidget::close);

    // The timer runs from the window's creation and is never stopped.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &fSplash::Timer1_Timer);
    Timer1->start();
}

void fSplash::Form_Load()
{
    placeTwips(this, 0, 0, 4290, 2970);
    centreWindow(this);
    placeTwips(L, 0, 500, width() * TwipsPerPixel, height() * TwipsPerPixel);
    L->setText(QStringLiteral("QUORV\r\n\r\nTivko\r\n\r\nVersion 1.0"));
    setTopmost(true);
    show();
    // Paint the start-up screen before the main window's load begins.
    repaint();
    raise();
    activateWindow();
    if (m_main)
        m_main->show();
    // Topmost: in front of the main window just shown, also where no window manager
    // honours the stacking hint.
    raise();
}

void fSplash::Timer1_Timer()
{
    setTopmost(false);
    raise();
    activateWindow();
    PeutFermer = true;
}

bool fSplash::isTopmost() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void fSplash::setTopmost(bool on)
{
    // Changing QWidget's flags would hide the window; the native window takes the
    // new stacking hint in place and the widget's flags are kept in step.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    overrideWindowFlags(flags);
    if (QWindow *handle = windowHandle())
        handle->setFlags(flags);
}

void fSplash::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        close();
}

bool fSplash::Form_KeyUp(int KeyCode, Qt::KeyboardModifiers)
{
    if (KeyCode == Qt::Key_F1)
        m_help.open(this);
    close();
    return true;
}

void fSplash::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && PeutFermer && isVisible())
        close();
}

} // namespace quorv

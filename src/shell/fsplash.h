#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "shell/borderless_window.h"

namespace quorv
{

class HelpOpener;

// The label of the start-up screen: centred lines of text, reporting clicks.
class SplashLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The start-up screen: shows the program's name over a brick wall, shows the main
// window, and closes on a click, a key release, or a loss of focus once its timer
// has ticked. It deletes itself when closed.
class fSplash : public BorderlessWindow
{
    Q_OBJECT
public:
    fSplash(QWidget *mainWindow, HelpOpener &help);

    // Sizes, centres and shows the window, makes it topmost, then shows the main window.
    void Form_Load();
    // One tick of Timer1: leave the topmost group, come to the front, allow closing.
    void Timer1_Timer();

    bool peutFermer() const { return PeutFermer; }
    bool isTopmost() const;

    SplashLabel *L;
    QTimer *Timer1;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Any key released closes the window; F1 opens the help page first.
    bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) override;
    void changeEvent(QEvent *event) override;

private:
    void setTopmost(bool on);

    QWidget *m_main;
    HelpOpener &m_help;
    bool PeutFermer = false;
};

} // namespace quorv

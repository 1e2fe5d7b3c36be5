#include "shell/window_watch.h"

#include "shell/help_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quorv
{

namespace
{

bool anyWindowShown()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // The help window keeps no program alive: it goes with the last window.
        if (w->isVisible() && type != Qt::ToolTip && type != Qt::Popup && type != Qt::Desktop &&
            !qobject_cast<HelpWindow *>(w))
            return true;
    }
    return false;
}

class WindowWatch : public QObject
{
public:
    WindowWatch(std::function<void()> quit, QObject *parent)
        : QObject(parent), m_quit(std::move(quit))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            // Checked once the event has been handled, so that a window shown in
            // reply to another one closing (the editor and the main window) counts.
            QTimer::singleShot(0, this, [this] {
                if (!anyWindowShown())
                    m_quit();
            });
        }
        return false;
    }

private:
    std::function<void()> m_quit;
};

} // namespace

void quitWhenNoWindowLeft(std::function<void()> quit)
{
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(new WindowWatch(std::move(quit), qApp));
}

} // namespace quorv

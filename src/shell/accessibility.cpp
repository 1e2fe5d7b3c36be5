#include "shell/accessibility.h"

#include "shell/borderless_window.h"
#include "shell/picture_button.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>

namespace quorv
{

namespace
{

// A picture control as assistive technology sees it: a button that is pressed, or
// a check box that is toggled, both through the control's own click.
class PictureControlAccessible : public QAccessibleWidget
{
public:
    explicit PictureControlAccessible(PictureControl *control)
        : QAccessibleWidget(control,
                            control->isCheckable() ? QAccessible::CheckBox : QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(int)"));
    }

    PictureControl *control() const { return static_cast<PictureControl *>(widget()); }

    QAccessible::Role role() const override
    {
        return control()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (control()->isCheckable()) {
            s.checkable = true;
            s.checked = control()->isChecked();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        if (!control()->isEnabled())
            return {};
        if (control()->isCheckable())
            return {toggleAction(), pressAction()};
        return {pressAction()};
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() || actionName == toggleAction())
            control()->press();
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        // The shortcut is what the description says.
        if (actionName == pressAction() || actionName == toggleAction())
            if (const QString keys = control()->accessibleDescription(); !keys.isEmpty())
                return {keys};
        return {};
    }
};

// A borderless window is a frame all the same: an application window named by its
// title, not an anonymous filler.
class WindowAccessible : public QAccessibleWidget
{
public:
    explicit WindowAccessible(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) {}
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (auto *control = qobject_cast<PictureControl *>(object))
        return new PictureControlAccessible(control);
    if (auto *window = qobject_cast<BorderlessWindow *>(object); window && window->isWindow())
        return new WindowAccessible(window);
    return nullptr;
}

} // namespace

bool focusShown(const QWidget *control)
{
    return control && control->hasFocus() &&
           control->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void showFocusChange(QWidget *control)
{
    control->update();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
        area->viewport()->update();
}

void installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace quorv

#pragma once

// The main window's controls, for the tests and benchmarks that look at them or
// drive them as a user would. Header only.

#include "main_window/fquorv.h"
#include "main_window/lists.h"
#include "richtext/rich_text_box.h"
#include "shell/picture_button.h"

#include <QLabel>

namespace quorv::testing
{

// The main window's controls, which it keeps to itself, found by their object names
// for the tests that look at them or drive them as a user would.
struct MainWindowParts {
    PictureButton *B[16];
    QLabel *zL[3];
    AutoSizeLabel *L[2];
    ChoiceList *LM[2];
    SpellList *LS[2];
    RichTextBox *R;
};

inline MainWindowParts ui(const fQUORV &f)
{
    MainWindowParts parts{};
    auto find = [&f]<typename T>(T *&control, const QString &name) {
        control = f.findChild<T *>(name, Qt::FindDirectChildrenOnly);
        if (!control)
            qFatal("main window without control %s", qPrintable(name));
    };
    for (int i = 0; i < 16; ++i)
        find(parts.B[i], QStringLiteral("B%1").arg(i));
    for (int i = 0; i < 3; ++i)
        find(parts.zL[i], QStringLiteral("zL%1").arg(i));
    for (int i = 0; i < 2; ++i) {
        find(parts.L[i], QStringLiteral("L%1").arg(i));
        find(parts.LM[i], QStringLiteral("LM%1").arg(i));
        find(parts.LS[i], QStringLiteral("LS%1").arg(i));
    }
    find(parts.R, QStringLiteral("R"));
    return parts;
}

// A list item as the tests write it: its text, and for a character four tabs and
// the game it carries.
inline QString entryOf(const QListWidgetItem *item)
{
    const QVariant game = item->data(GameRole);
    if (!game.isValid())
        return item->text();
    return item->text() + QStringLiteral("\t\t\t\t") + game.toString();
}

} // namespace quorv::testing

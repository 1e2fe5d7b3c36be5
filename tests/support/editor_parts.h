#pragma once

// The spell editor's controls, for the tests and benchmarks that look at them or
// drive them as a user would. Header only.

#include "editor/fmodif.h"
#include "richtext/rich_text_box.h"
#include "shell/picture_button.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace quorv::testing
{

// The editor's controls, which it keeps to itself, found by their object names;
// all null while the editor is closed (every closing discards them).
struct EditorParts {
    QLabel *L[2];
    QLineEdit *T;
    PictureButton *B[2];
    QComboBox *C[2];
    ToolbarImage *P[13];
    RichTextBox *R;
};

inline EditorParts ui(const fModif &f)
{
    EditorParts parts{};
    auto find = [&f]<typename T>(T *&control, const QString &name) {
        control = f.findChild<T *>(name, Qt::FindDirectChildrenOnly);
    };
    for (int i = 0; i < 2; ++i) {
        find(parts.L[i], QStringLiteral("L%1").arg(i));
        find(parts.B[i], QStringLiteral("B%1").arg(i));
        find(parts.C[i], QStringLiteral("C%1").arg(i));
    }
    for (int i = 0; i < 13; ++i)
        find(parts.P[i], QStringLiteral("P%1").arg(i));
    find(parts.T, QStringLiteral("T"));
    find(parts.R, QStringLiteral("R"));
    return parts;
}

} // namespace quorv::testing

/*
 * Shows a colour dialog and hands back the user's choice. PlatformColourDialog runs QColorDialog,
 * ScriptedColourDialog records each request and replays queued answers, and ChoisirCouleur packs
 * the answer into one integer.
 */
#include "editor/bcolordlg.h"

#include <QColorDialog>

namespace quorv
{

std::optional<QColor> PlatformColourDialog::choose(QWidget *owner,
                                                   const CustomColours &customColours)
{
    for (int i = 0; i < CustomColourCount; ++i)
        QColorDialog::setCustomColor(i, customColours[static_cast<size_t>(i)]);
    QColorDialog dialog(owner);
    // Qt's own dialog on every desktop: F1 in it opens QUORV's help.
    dialog.setOptions(QColorDialog::DontUseNativeDialog);
    dialog.setCurrentColor(Qt::black);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QColor chosen = dialog.selectedColor();
    // A colour the dialog reports as invalid is taken as a cancel.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QColor> ScriptedColourDialog::choose(QWidget *owner,
                                                   const CustomColours &customColours)
{
    requests.append({owner, customColours});
    // Each call is recorded even with no answer queued; an empty queue answers as a cancel.
    return answers.isEmpty() ? std::nullopt : answers.dequeue();
}

namespace bColorDlg
{

qint32 ChoisirCouleur(ColourDialog &dialog, QWidget *owner)
{
    ColourDialog::CustomColours custom;
    custom.fill(QColor(Qt::black));
    const std::optional<QColor> chosen = dialog.choose(owner, custom);
    if (!chosen)
        return -1;
    // Red sits in the low byte, then green, then blue: pure red (255,0,0) gives 255 and pure blue
    // gives 0xFF0000; the top byte stays zero, so no colour packs to -1.
    const QRgb rgb = chosen->rgb();
    return static_cast<qint32>(static_cast<quint32>(qRed(rgb)) |
                               (static_cast<quint32>(qGreen(rgb)) << 8) |
                               (static_cast<quint32>(qBlue(rgb)) << 16));
}

} // namespace bColorDlg

} // namespace quorv

#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <QWidget>

#include <array>
#include <optional>

namespace quorv
{

// The platform's colour dialog, as the editor asks for it: modal, owned by a
// control's window, no options, starting with the given custom colours. It gives
// the confirmed colour, or nothing when the user cancelled or the dialog failed.
class ColourDialog
{
public:
    static constexpr int CustomColourCount = 16;
    using CustomColours = std::array<QColor, CustomColourCount>;

    virtual ~ColourDialog() = default;
    virtual std::optional<QColor> choose(QWidget *owner, const CustomColours &customColours) = 0;
};

// The real dialog: QColorDialog. Its custom colours are shared by every colour
// dialog of the program, so they are set afresh before each showing.
class PlatformColourDialog : public ColourDialog
{
public:
    std::optional<QColor> choose(QWidget *owner, const CustomColours &customColours) override;
};

namespace bColorDlg
{

// Lets the user pick a colour, starting from sixteen black custom colours at every
// call; the colour comes back packed as 0x00BBGGRR, or -1 when the dialog was
// cancelled. Black is 0.
qint32 ChoisirCouleur(ColourDialog &dialog, QWidget *owner);

} // namespace bColorDlg

} // namespace quorv

// The editor's formatting toolbar: the font and size boxes and the images that
// set bold, italic, underline, alignment and colour, kept in line with the
// selection of the description.
#include "editor/fmodif.h"

#include "editor/bcolordlg.h"
#include "editor/toolbar_images.h"
#include "shell/twips.h"
#include "store/french_order.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QKeyEvent>

#include <cmath>

namespace quorv
{

namespace
{

// The largest size the description box takes: 1638 points (32767 twips).
constexpr double LargestSize = 1638;

struct ImageDesign {
    int left;
    const char16_t *toolTip;
    // What a screen reader calls the format, and its shortcut.
    const char16_t *name;
    const char16_t *keys;
};

// P(0) to P(12) by pairs: the off image (even index) and the on image share a place.
constexpr ImageDesign imageDesigns[7] = {
    {7020, u" Gras (Ctrl+G) ", u"Gras", u"Ctrl+G"},
    {7380, u" Italique (Ctrl+T) ", u"Italique", u"Ctrl+T"},
    {7740, u" Souligné (Ctrl+U) ", u"Souligné", u"Ctrl+U"},
    {8100, u" Gauche (Ctrl+L) ", u"Aligner à gauche", u"Ctrl+L"},
    {8820, u" Droite (Ctrl+D) ", u"Aligner à droite", u"Ctrl+D"},
    {8460, u" Centré (Ctrl+C) ", u"Centrer", u"Ctrl+C"},
    {9180, u" Couleur ", u"Couleur du texte", u"Ctrl+Maj+C"},
};

// A size as the size box's text says it, rounded down; nothing when the text is no
// number. Both the French decimal comma and the point are read.
std::optional<double> sizeFromText(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    double v = QLocale(QLocale::French).toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return std::floor(v);
}
} // namespace

void fModif::createToolbar()
{
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8.25);
    for (int i = 0; i < 2; ++i) {
        C[i] = new QComboBox(this);
        C[i]->setObjectName(QStringLiteral("C%1").arg(i));
        C[i]->setFont(arial);
        QPalette pal = C[i]->palette();
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
            pal.setColor(role, QColor(128, 128, 128));
        for (QPalette::ColorRole role :
             {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            pal.setColor(role, Qt::white);
        // The closed font box shows its name on the button, which the style draws
        // lighter than the button's colour: on that grey the white name could hardly
        // be read, on a darker one it reads.
        if (i == 0)
            for (QPalette::ColorRole role : {QPalette::Button, QPalette::Window})
                pal.setColor(role, QColor(64, 64, 64));
        C[i]->setPalette(pal);
        setArrowPointer(C[i]);
        connect(C[i], &QComboBox::activated, this, [this, i] { C_Click(i); });
        C[i]->view()->installEventFilter(this);
    }
    // The size box is wide enough for a size such as « 10,25 » beside its arrow; the
    // font box stands further left on the wall, by as much, to leave it the room.
    C[0]->setToolTip(QStringLiteral(" Police (Ctrl+Maj+P) "));
    // A drop-down box is heard by its value on the desktop's accessibility bus, and
    // these have no label beside them: the description says what they are.
    C[0]->setAccessibleName(QStringLiteral("Police"));
    C[0]->setAccessibleDescription(QStringLiteral("Police, Ctrl+Maj+P"));
    C[1]->setAccessibleName(QStringLiteral("Taille de la police"));
    C[1]->setAccessibleDescription(QStringLiteral("Taille de la police, Ctrl+Maj+E"));
    placeTwips(C[0], 4140, 660, 2055, 330);
    C[1]->setToolTip(QStringLiteral(" Taille de la police (Ctrl+Maj+E) "));
    C[1]->setEditable(true);
    C[1]->setInsertPolicy(QComboBox::NoInsert);
    setArrowPointer(C[1]->lineEdit());
    placeTwips(C[1], 6180, 660, 855, 330);
    connect(C[1]->lineEdit(), &QLineEdit::textEdited, this, &fModif::C_Change);

    // In the window's design the off images stand on a second row below the on images.
    for (int i = 0; i < 13; ++i) {
        const ImageDesign &d = imageDesigns[i / 2];
        P[i] = new ToolbarImage(i, QString::fromUtf16(d.toolTip), this);
        P[i]->setObjectName(QStringLiteral("P%1").arg(i));
        // A pair is one on/off format to a screen reader: the off image is the
        // format unchecked, the on image checked; only the one shown is heard.
        P[i]->setAccessibleName(QString::fromUtf16(d.name));
        P[i]->setAccessibleDescription(QString::fromUtf16(d.keys));
        P[i]->setCheckable(i < 12);
        P[i]->setChecked(i < 12 && i % 2 == 1);
        const bool offImage = i % 2 == 0 && i < 12;
        placeTwips(P[i], d.left, offImage ? 960 : 660, 345, 330);
        P[i]->setVisible(i % 2 == 0);
        connect(P[i], &ToolbarImage::clicked, this, &fModif::P_Click);
    }

    // Each off image is laid over its on image.
    for (int i = 0; i <= 10; i += 2)
        P[i]->move(P[i]->x(), P[i + 1]->y());

    // The font box keeps its entries sorted, the single-space entry first.
    // A family that several foundries provide is one font to the user and in the
    // stored RTF: Qt's "C059 [urw]" and "C059 [UKWN]" become one "C059".
    QStringList families;
    for (const QString &family : QFontDatabase::families()) {
        const qsizetype foundry = family.indexOf(QStringLiteral(" ["));
        const QString name = foundry > 0 && family.endsWith(u']') ? family.left(foundry) : family;
        if (families.isEmpty() || !families.contains(name))
            families.append(name);
    }
    std::sort(families.begin(), families.end(), frenchLess);
    C[0]->addItem(QStringLiteral(" "));
    C[0]->addItems(families);
    C[0]->setCurrentIndex(-1);

    for (int size = 8; size <= 20; ++size)
        C[1]->addItem(QString::number(size));
    C[1]->setCurrentIndex(-1);
    C[1]->setEditText(QString());
}

void fModif::R_SelChange()
{
    if (SyncEnCours || !isLoaded())
        return;
    SyncEnCours = true;
    const SelectionFormat f = R->SelFormat();
    showFontName(f.fontName ? *f.fontName : QStringLiteral(" "));
    C[1]->setEditText(f.fontSize ? QString::number(static_cast<qint64>(std::floor(*f.fontSize)))
                                 : QString());
    followPair(0, f.bold);
    followPair(2, f.italic);
    followPair(4, f.underline);
    if (f.alignment) {
        // The on images of left, right and centre are P(7), P(9) and P(11).
        for (int a = 0; a < 3; ++a) {
            const bool inForce = *f.alignment == a;
            P[7 + 2 * a]->setVisible(inForce);
            P[6 + 2 * a]->setVisible(!inForce);
        }
    }
    SyncEnCours = false;
}

void fModif::followPair(int offImage, std::optional<bool> on)
{
    if (!on)
        return;
    P[offImage + 1]->setVisible(*on);
    P[offImage]->setVisible(!*on);
}

void fModif::showFontName(const QString &name)
{
    int index = C[0]->findText(name, Qt::MatchFixedString);
    if (index < 0) {
        // A font that is not installed: its name joins the box in its sorted place, so
        // that the box shows what the text is written in.
        index = 1;
        while (index < C[0]->count() && frenchLess(C[0]->itemText(index), name))
            ++index;
        C[0]->insertItem(index, name);
    }
    C[0]->setCurrentIndex(index);
}

void fModif::P_Click(int Index)
{
    if (!isLoaded())
        return;
    switch (Index) {
    case 0:
    case 1:
        R->setSelBold(!R->SelBold().value_or(false));
        break;
    case 2:
    case 3:
        R->setSelItalic(!R->SelItalic().value_or(false));
        break;
    case 4:
    case 5:
        R->setSelUnderline(!R->SelUnderline().value_or(false));
        break;
    case 6:
    case 8:
    case 10:
        R->setSelAlignment((Index - 6) / 2);
        break;
    case 12: {
        const qint32 colour = bColorDlg::ChoisirCouleur(m_colours, R);
        if (colour != -1)
            R->setSelColorBgr(static_cast<quint32>(colour));
        break;
    }
    default: // the on image of the alignment in force, or no image at all
        return;
    }
    R_SelChange();
    R->setFocus();
}

void fModif::R_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift)
{
    Qt::KeyboardModifiers held =
        Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // A modifier key that is being released is no longer held: letting Ctrl go is
    // not Ctrl with a key.
    if (KeyCode == Qt::Key_Control)
        held &= ~Qt::ControlModifier;
    else if (KeyCode == Qt::Key_Shift)
        held &= ~Qt::ShiftModifier;
    else if (KeyCode == Qt::Key_Alt)
        held &= ~Qt::AltModifier;
    if (held != Qt::ControlModifier || !isLoaded())
        return;
    switch (KeyCode) {
    case Qt::Key_C:
        R->setSelAlignment(2);
        break;
    case Qt::Key_D:
        R->setSelAlignment(1);
        break;
    case Qt::Key_E:
        B_Click(0);
        return;
    case Qt::Key_G:
        R->setSelBold(!R->SelBold().value_or(false));
        break;
    case Qt::Key_L:
        R->setSelAlignment(0);
        break;
    case Qt::Key_T:
        R->setSelItalic(!R->SelItalic().value_or(false));
        break;
    case Qt::Key_U:
        R->setSelUnderline(!R->SelUnderline().value_or(false));
        break;
    default:
        break;
    }
    R_SelChange();
}

void fModif::C_Click(int Index)
{
    if (SyncEnCours || !isLoaded())
        return;
    if (Index == 1 || C[0]->currentText().trimmed().isEmpty())
        applySizeBoxText();
    else
        R->setSelFontName(C[0]->currentText());
    R_SelChange();
}

void fModif::C_Change()
{
    if (SyncEnCours || !isLoaded())
        return;
    applySizeBoxText();
}

void fModif::applySizeBoxText()
{
    const std::optional<double> size = sizeFromText(C[1]->currentText());
    if (!size || *size < 1 || *size > LargestSize)
        return;
    R->setSelFontSize(*size);
}

} // namespace quorv

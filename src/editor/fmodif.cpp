#include "editor/fmodif.h"

#include "editor/bcolordlg.h"
#include "editor/toolbar_images.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/pictures.h"
#include "shell/shown_names.h"
#include "shell/twips.h"
#include "store/catalogue.h"
#include "store/french_order.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <utility>

namespace quorv
{

namespace
{

const QColor PaleYellow(247, 233, 170);
constexpr int NameLength = 100;
constexpr qsizetype RtfLimit = 65000;
// The largest size the description box takes: 1638 points (32767 twips).
constexpr double LargestSize = 1638;

struct ImageDesign {
    int left;
    const char16_t *toolTip;
};

// P(0) to P(12) by pairs: the off image (even index) and the on image share a place.
constexpr ImageDesign imageDesigns[7] = {
    {7020, u" Gras (Ctrl+G) "},   {7380, u" Italique (Ctrl+T) "}, {7740, u" Souligné (Ctrl+U) "},
    {8100, u" Gauche (Ctrl+L) "}, {8820, u" Droite (Ctrl+D) "},   {8460, u" Centré (Ctrl+C) "},
    {9180, u" Couleur "},
};

QFont fontOf(const QString &family, double points)
{
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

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

ToolbarImage::ToolbarImage(int index, const QString &toolTip, QWidget *parent)
    : QLabel(parent), m_index(index)
{
    setPixmap(QPixmap::fromImage(toolbarImage(index)));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setToolTip(toolTip);
    BorderlessWindow::setArrowPointer(this);
}

void ToolbarImage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_click.press(event);
}

void ToolbarImage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_click.release(event, rect()))
        emit clicked(m_index);
}

fModif::fModif(Catalogue &catalogue, Dialogs &dialogs, HelpOpener &help, ColourDialog &colours)
    : BorderlessWindow(Picture::EditorBackground), m_catalogue(catalogue),
      m_dialogs(dialogs), m_help(help), m_colours(colours)
{
    setObjectName(QStringLiteral("fModif"));
    setWindowIcon(picture(Picture::WindowIcon));
    QFont verdana = fontOf(QStringLiteral("Verdana"), 8.25);
    verdana.setStyleHint(QFont::SansSerif);
    setFont(verdana);
}

fModif::~fModif()
{
    // The controls die after this object has stopped being an editor: losing the
    // focus on the way, the size box would still report a choice.
    disconnectControls();
}

void fModif::setWriter(Writer writer)
{
    m_writer = std::move(writer);
}

void fModif::Form_Load()
{
    if (isLoaded())
        discardControls();

    L[0] = new QLabel(this);
    L[0]->setObjectName(QStringLiteral("L0"));
    L[0]->setPixmap(picture(Picture::WordNom));
    placeTwips(L[0], 120, 120, 1155, 315);
    L[1] = new QLabel(this);
    L[1]->setObjectName(QStringLiteral("L1"));
    L[1]->setPixmap(picture(Picture::WordEffet));
    placeTwips(L[1], 120, 660, 1155, 315);

    T = new QLineEdit(this);
    T->setObjectName(QStringLiteral("T"));
    T->setMaxLength(NameLength);
    placeTwips(T, 1320, 105, 5775, 315);

    const Picture faces[2] = {Picture::WordEcrire, Picture::WordSortir};
    const char16_t *tips[2] = {u" Ctrl+E ", u" Echap "};
    const int lefts[2] = {7140, 8340};
    for (int i = 0; i < 2; ++i) {
        B[i] = new PictureButton(i, picture(faces[i]), QString::fromUtf16(tips[i]), this);
        B[i]->setObjectName(QStringLiteral("B%1").arg(i));
        placeTwips(B[i], lefts[i], 120, 1155, 315);
        connect(B[i], &PictureButton::clicked, this, &fModif::B_Click);
    }

    R = new RichTextBox(this);
    R->setObjectName(QStringLiteral("R"));
    R->setBaseFontName(QStringLiteral("Arial"));
    R->setBaseFontSize(10);
    placeTwips(R, 120, 1020, 9360, 6060);
    connect(R, &RichTextBox::selChange, this, &fModif::R_SelChange);
    connect(R, &RichTextBox::keyUp, this, &fModif::R_KeyUp);

    for (QWidget *w :
         {static_cast<QWidget *>(L[0]), static_cast<QWidget *>(L[1]), static_cast<QWidget *>(T)})
        setArrowPointer(w);

    createToolbar();

    for (QWidget *w : {static_cast<QWidget *>(R), static_cast<QWidget *>(T)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, PaleYellow);
        w->setPalette(pal);
    }

    setTabOrder(T, R);
    setTabOrder(R, C[0]);
    setTabOrder(C[0], C[1]);

    placeTwips(this, 0, 0, 9600, 7200);
    centreWindow(this);
}

void fModif::createToolbar()
{
    const QFont arial = fontOf(QStringLiteral("Arial"), 8.25);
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
        C[i]->setPalette(pal);
        setArrowPointer(C[i]);
        connect(C[i], &QComboBox::activated, this, [this, i] { C_Click(i); });
        C[i]->view()->installEventFilter(this);
    }
    C[0]->setToolTip(QStringLiteral(" Police (Ctrl+Maj+P) "));
    placeTwips(C[0], 4440, 660, 2055, 330);
    C[1]->setToolTip(QStringLiteral(" Taille de la police (Ctrl+Maj+E) "));
    C[1]->setEditable(true);
    C[1]->setInsertPolicy(QComboBox::NoInsert);
    setArrowPointer(C[1]->lineEdit());
    placeTwips(C[1], 6480, 660, 555, 330);
    connect(C[1]->lineEdit(), &QLineEdit::textEdited, this, &fModif::C_Change);

    // In the window's design the off images stand on a second row below the on images.
    for (int i = 0; i < 13; ++i) {
        const ImageDesign &d = imageDesigns[i / 2];
        P[i] = new ToolbarImage(i, QString::fromUtf16(d.toolTip), this);
        P[i]->setObjectName(QStringLiteral("P%1").arg(i));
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

bool fModif::Ouvrir(const QString &game, const QString &numText)
{
    bool isNumber = false;
    const qlonglong num = numText.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return false;
    if (!isLoaded())
        Form_Load();
    if (num > -1) {
        const Result<std::optional<Spell>> read = m_catalogue.spell(static_cast<int>(num));
        if (!read || !read->has_value()) {
            m_dialogs.error(read ? QStringLiteral("Ce sort n'est plus dans le catalogue.")
                                 : read.message(),
                            QStringLiteral("Quorv"));
            discardControls();
            return false;
        }
        const Spell *spell = &**read;
        // A longer name stored by another program is kept whole, not cut to the limit.
        T->setMaxLength(std::max<int>(NameLength, static_cast<int>(spell->name.size())));
        T->setText(spell->name);
        R->setTextRTF(spell->description);
    }
    NomSauve = T->text();
    RtfSauve = R->TextRTF();
    NumSort = numText;
    m_game = game;
    show();
    activateWindow();
    if (num > -1)
        R->setFocus();
    else
        T->setFocus();
    return true;
}

void fModif::B_Click(int Index)
{
    if (!isLoaded())
        return;
    if (Index == 1) {
        close();
        return;
    }
    if (Index != 0)
        return;

    const QString rtf = R->TextRTF();
    if (rtf.size() > RtfLimit) {
        m_dialogs.error(QStringLiteral("Le description comporte trop de caractères."),
                        QStringLiteral("Quorv"));
        R->setFocus();
        return;
    }
    if (!m_writer)
        return;
    const QString nom = T->text();
    // A name kept as it was stored stays; a new one takes no control character.
    if (nom != NomSauve && names::hasControlCharacter(nom)) {
        m_dialogs.error(QStringLiteral("Le nom du sort ne peut contenir ni tabulation, ni saut de "
                                       "ligne, ni autre caractère de contrôle."),
                        QStringLiteral("Quorv"));
        T->setFocus();
        return;
    }
    SpellDraft draft{std::nullopt, m_game, nom, rtf};
    if (NumSort != QLatin1String("-1"))
        draft.number = NumSort.toInt();
    const Result<int> written = m_writer(draft);
    if (!written) {
        // Nothing is lost: the editor stays open with what was typed.
        m_dialogs.error(written.message(), QStringLiteral("Quorv"));
        R->setFocus();
        return;
    }
    const bool nameChanged = nom != NomSauve;
    if (nameChanged)
        NomChange = true;
    RtfSauve = R->TextRTF();
    NomSauve = T->text();
    emit saved(*written, nameChanged);
    close();
}

bool fModif::Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift)
{
    if (KeyCode == Qt::Key_F1) {
        m_help.open(this);
        return true;
    }
    if (KeyCode == Qt::Key_Escape) {
        if (std::exchange(m_escapePressed, false))
            close();
        return true;
    }
    const Qt::KeyboardModifiers held =
        Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (held == (Qt::ControlModifier | Qt::ShiftModifier) && isLoaded()) {
        // Focus given by a shortcut selects the box's text: what is typed then
        // replaces it ("20" typed over "10" is 20, not 1020).
        if (KeyCode == Qt::Key_P) {
            C[0]->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        if (KeyCode == Qt::Key_E) {
            C[1]->setFocus(Qt::ShortcutFocusReason);
            C[1]->lineEdit()->selectAll();
            return true;
        }
    }
    // Return in the font box or the size box ends the choice: back to the description.
    if ((KeyCode == Qt::Key_Return || KeyCode == Qt::Key_Enter) && isLoaded()) {
        const QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == C[0] || focus == C[1] || focus == C[1]->lineEdit())) {
            R->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

bool fModif::eventFilter(QObject *watched, QEvent *event)
{
    // The letters of the formatting shortcuts act on their release (R_KeyUp). Their
    // press must not reach the text box, whose own bindings of some of these keys on
    // Linux desktops delete text (Ctrl+U the whole line, Ctrl+D the selection) or move
    // the caret. Ctrl+C goes on copying.
    if (event->type() == QEvent::KeyPress && R && watched == R.data()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (held == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_D:
            case Qt::Key_E:
            case Qt::Key_G:
            case Qt::Key_L:
            case Qt::Key_T:
            case Qt::Key_U:
                event->accept();
                return true;
            default:
                break;
            }
        }
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        m_escapePressed = static_cast<QWidget *>(watched)->window() == this;
    return BorderlessWindow::eventFilter(watched, event);
}

void fModif::closeEvent(QCloseEvent *event)
{
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

bool fModif::Form_Unload()
{
    if (!isLoaded())
        return true;
    if (R->TextRTF() != RtfSauve || T->text() != NomSauve) {
        if (!m_dialogs.question(QStringLiteral("Abandonner les modifications\u00A0?"),
                                QStringLiteral("QUORV")))
            return false;
    }
    R->setTextRTF(QString());
    hide();
    discardControls();
    emit closed();
    return true;
}

void fModif::disconnectControls()
{
    for (QObject *control : findChildren<QObject *>())
        disconnect(control, nullptr, this, nullptr);
}

void fModif::discardControls()
{
    disconnectControls();
    auto discard = [](QWidget *w) {
        if (!w)
            return;
        w->hide();
        // Gone from the window at once, though deleted later: no search by name finds it.
        w->setObjectName(QString());
        w->deleteLater();
    };
    discard(R);
    discard(T);
    for (int i = 0; i < 2; ++i) {
        discard(L[i]);
        discard(B[i]);
        discard(C[i]);
        L[i] = nullptr;
        B[i] = nullptr;
        C[i] = nullptr;
    }
    for (auto &image : P) {
        discard(image);
        image = nullptr;
    }
    R = nullptr;
    T = nullptr;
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

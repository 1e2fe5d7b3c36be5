#include "editor/fmodif.h"

#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/pictures.h"
#include "shell/shown_names.h"
#include "shell/twips.h"
#include "store/catalogue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

#include <utility>

namespace quorv
{

namespace
{

const QColor PaleYellow(247, 233, 170);
constexpr int NameLength = 100;
constexpr qsizetype RtfLimit = 65000;

QFont fontOf(const QString &family, double points)
{
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

} // namespace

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
    L[0]->setAccessibleName(QStringLiteral("Nom"));
    L[1]->setAccessibleName(QStringLiteral("Effet"));

    T = new QLineEdit(this);
    T->setObjectName(QStringLiteral("T"));
    T->setMaxLength(NameLength);
    T->setAccessibleName(QStringLiteral("Nom du sort"));
    placeTwips(T, 1320, 105, 5775, 315);

    const Picture faces[2] = {Picture::WordEcrire, Picture::WordSortir};
    const char16_t *tips[2] = {u" Ctrl+E ", u" Echap "};
    const int lefts[2] = {7140, 8340};
    for (int i = 0; i < 2; ++i) {
        B[i] = new PictureButton(i, picture(faces[i]), QString::fromUtf16(tips[i]), this);
        B[i]->setObjectName(QStringLiteral("B%1").arg(i));
        B[i]->setAccessibleName(i == 0 ? QStringLiteral("Enregistrer le sort")
                                       : QStringLiteral("Fermer l'éditeur"));
        B[i]->setAccessibleDescription(i == 0 ? QStringLiteral("Ctrl+E") : QStringLiteral("Échap"));
        placeTwips(B[i], lefts[i], 120, 1155, 315);
        connect(B[i], &PictureButton::clicked, this, &fModif::B_Click);
    }

    R = new RichTextBox(this);
    R->setObjectName(QStringLiteral("R"));
    R->setAccessibleName(QStringLiteral("Description du sort"));
    R->setAccessibleDescription(QStringLiteral("Ctrl+Tab : quitter la description"));
    R->setBaseFontName(QStringLiteral("Arial"));
    R->setBaseFontSize(10);
    placeTwips(R, 120, 1020, 9360, 6060);
    L[0]->setBuddy(T);
    L[1]->setBuddy(R);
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

    // The name, the description, the two buttons, then the toolbar from left to
    // right; of each pair of images only the one shown takes the focus.
    QWidget *chain[] = {T,    R,    B[0], B[1], C[0],  C[1],  P[0], P[1], P[2], P[3],
                        P[4], P[5], P[6], P[7], P[10], P[11], P[8], P[9], P[12]};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    placeTwips(this, 0, 0, 9600, 7200);
    centreWindow(this);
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
        m_opened = *spell;
    } else {
        m_opened.reset();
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
    SpellDraft draft{std::nullopt, m_game, nom, rtf, m_opened};
    if (NumSort != QLatin1String("-1"))
        draft.number = NumSort.toInt();
    const Result<SpellSaved> written = m_writer(draft);
    if (!written || written->outcome == SpellSaved::Outcome::KeepEditing) {
        // Nothing is lost: the editor stays open with what was typed.
        if (!written)
            m_dialogs.error(written.message(), QStringLiteral("Quorv"));
        R->setFocus();
        return;
    }
    const bool isSaved = written->outcome == SpellSaved::Outcome::Saved;
    const bool nameChanged = isSaved && nom != NomSauve;
    if (nameChanged || written->listsChanged)
        NomChange = true;
    // Saved or let go: nothing is left to abandon.
    RtfSauve = R->TextRTF();
    NomSauve = T->text();
    if (isSaved)
        emit saved(written->number, nameChanged);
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
        // The colour, the one format without a key of its own besides its image.
        if (KeyCode == Qt::Key_C) {
            P_Click(12);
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
    // Tab writes a tab into the description; Ctrl+Tab leaves it, forwards, and
    // Ctrl+Maj+Tab backwards, so that the keyboard reaches the rest of the window.
    if (event->type() == QEvent::KeyPress && R && watched == R.data()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            setAttribute(Qt::WA_KeyboardFocusChange);
            focusNextPrevChild(!back);
            return true;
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

} // namespace quorv

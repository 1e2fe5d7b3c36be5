#include "main_window/fquorv.h"

#include "main_window/lists.h"
#include "richtext/rich_text_box.h"
#include "session/session.h"
#include "shell/help_opener.h"
#include "shell/picture_button.h"
#include "shell/pictures.h"
#include "shell/twips.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <initializer_list>
#include <iterator>

namespace quorv
{

namespace
{

struct ButtonDesign {
    int left, top, width, height;
    Picture face;
    const char16_t *toolTip;
    // What a screen reader says the button does, and the keys that do it too.
    const char16_t *name;
    const char16_t *keysText;
    QKeyCombination keys;
};

// B(0) to B(15): place and size in twips, picture and tooltip, name and shortcut.
// Printing's Ctrl+P belongs to the sheet's menu, installed with the commands.
const ButtonDesign buttonDesigns[16] = {
    {120, 360, 510, 480, Picture::LetterN, u"Nouveau Jeu", u"Nouveau jeu", u"Alt+N",
     Qt::ALT | Qt::Key_N},
    {120, 840, 510, 480, Picture::LetterM, u"Modifier le nom du Jeu", u"Renommer le jeu", u"Alt+M",
     Qt::ALT | Qt::Key_M},
    {120, 1320, 510, 480, Picture::LetterS, u"Supprimer le Jeu", u"Supprimer le jeu", u"Alt+S",
     Qt::ALT | Qt::Key_S},
    {750, 360, 510, 480, Picture::LetterN, u"Nouveau Perso", u"Nouveau personnage", u"Alt+Maj+N",
     Qt::ALT | Qt::SHIFT | Qt::Key_N},
    {750, 840, 510, 480, Picture::LetterM, u"Modifier le nom du Perso", u"Renommer le personnage",
     u"Alt+Maj+M", Qt::ALT | Qt::SHIFT | Qt::Key_M},
    {750, 1320, 510, 480, Picture::LetterS, u"Supprimer le Perso", u"Supprimer le personnage",
     u"Alt+Maj+S", Qt::ALT | Qt::SHIFT | Qt::Key_S},
    {1365, 360, 510, 480, Picture::LetterN, u"Nouveau Sort", u"Nouveau sort", u"Ctrl+N",
     Qt::CTRL | Qt::Key_N},
    {1365, 840, 510, 480, Picture::LetterM, u"Modifier le Sort", u"Modifier le sort", u"Ctrl+E",
     Qt::CTRL | Qt::Key_E},
    {1365, 1320, 510, 480, Picture::LetterS, u"Supprimer le Sort", u"Supprimer le sort",
     u"Ctrl+Suppr", Qt::CTRL | Qt::Key_Delete},
    {120, 1860, 1755, 480, Picture::WordFeuille, u"Voir / Cacher la Feuille",
     u"Afficher la feuille", u"Alt+F", Qt::ALT | Qt::Key_F},
    {120, 2400, 1755, 480, Picture::WordImprimer, u"Imprimer la Feuille", u"Imprimer la feuille",
     u"Ctrl+P", QKeyCombination()},
    {120, 2940, 1755, 480, Picture::WordJeu, u"Menu Jeu", u"Afficher la liste des jeux", u"Alt+J",
     Qt::ALT | Qt::Key_J},
    {120, 3480, 1755, 480, Picture::WordPerso, u"Menu Perso", u"Afficher la liste des personnages",
     u"Alt+P", Qt::ALT | Qt::Key_P},
    {1980, 120, 510, 480, Picture::VerticalBars, u"Listes Verticales",
     u"Listes de sorts côte à côte", u"Alt+V", Qt::ALT | Qt::Key_V},
    {6675, 120, 510, 480, Picture::HorizontalBars, u"Listes Horizontales",
     u"Listes de sorts l'une sous l'autre", u"Alt+H", Qt::ALT | Qt::Key_H},
    {11375, 120, 510, 480, Picture::Cross, u"Fermer l'application", u"Fermer QUORV", u"Ctrl+Q",
     Qt::CTRL | Qt::Key_Q},
};

QFont fontOf(const QString &family, double points, bool bold = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

fQUORV::fQUORV(Session &session, HelpOpener &help, QWidget *parent)
    : BorderlessWindow(Picture::MainBackground, parent), m_session(session),
      m_help(help)
{
    setObjectName(QStringLiteral("fQUORV"));
    setWindowTitle(QStringLiteral("QUORV"));
    setWindowIcon(picture(Picture::WindowIcon));
    // The window's own font, which the column headings use.
    QFont small = font();
    small.setPointSizeF(8.25);
    setFont(small);
    placeTwips(this, 0, 0, 12000, 9000);

    // The controls are created from the back to the front of the stacking order.
    const char16_t *headings[3] = {u"Jeu", u"Perso", u"Sort"};
    const int headingLefts[3] = {120, 750, 1365};
    for (int i = 0; i < 3; ++i) {
        zL[i] = new QLabel(QString::fromUtf16(headings[i]), this);
        zL[i]->setObjectName(QStringLiteral("zL%1").arg(i));
        zL[i]->setAlignment(Qt::AlignCenter);
        zL[i]->setAutoFillBackground(true);
        QPalette pal = zL[i]->palette();
        pal.setColor(QPalette::Window, Qt::black);
        pal.setColor(QPalette::WindowText, Qt::white);
        zL[i]->setPalette(pal);
        setArrowPointer(zL[i]);
        placeTwips(zL[i], headingLefts[i], 120, 495, 255);
    }
    const int labelLefts[2] = {2535, 7230};
    for (int i = 0; i < 2; ++i) {
        L[i] = new AutoSizeLabel(this);
        L[i]->setObjectName(QStringLiteral("L%1").arg(i));
        L[i]->setFont(fontOf(QStringLiteral("Verdana"), 14.25));
        L[i]->setAlignment(Qt::AlignCenter);
        QPalette pal = L[i]->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        L[i]->setPalette(pal);
        L[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        setArrowPointer(L[i]);
        placeTwips(L[i], labelLefts[i], 180, 4095, 360);
    }

    auto makeButton = [this](int i) {
        const ButtonDesign &d = buttonDesigns[i];
        B[i] = new PictureButton(i, picture(d.face), QString::fromUtf16(d.toolTip), this);
        B[i]->setObjectName(QStringLiteral("B%1").arg(i));
        B[i]->setAutoFillBackground(true);
        QPalette pal = B[i]->palette();
        pal.setColor(QPalette::Window, i == 11 ? QColor(Qt::white) : pal.color(QPalette::Base));
        B[i]->setPalette(pal);
        placeTwips(B[i], d.left, d.top, d.width, d.height);
        B[i]->setAccessibleName(QString::fromUtf16(d.name));
        B[i]->setAccessibleDescription(QString::fromUtf16(d.keysText));
        B[i]->setCheckable(i == 9);
        connect(B[i], &PictureButton::clicked, this, &fQUORV::B_Click);
        if (d.keys != QKeyCombination()) {
            auto *action = new QAction(B[i]->accessibleName(), this);
            action->setShortcut(QKeySequence(d.keys));
            action->setShortcutContext(Qt::WindowShortcut);
            connect(action, &QAction::triggered, this, [this, i] { pressFromKeyboard(i); });
            addAction(action);
        }
    };
    makeButton(15);

    const QFont arial = fontOf(QStringLiteral("Arial"), 8.25);
    for (int i = 0; i < 2; ++i) {
        LM[i] = new ChoiceList(this);
        LM[i]->setObjectName(QStringLiteral("LM%1").arg(i));
        LM[i]->setFont(arial);
        QPalette pal = LM[i]->palette();
        pal.setColor(QPalette::Base, Qt::black);
        pal.setColor(QPalette::Text, Qt::white);
        LM[i]->setPalette(pal);
        setArrowPointer(LM[i]);
        LM[i]->setAccessibleName(i == 0 ? QStringLiteral("Jeux") : QStringLiteral("Personnages"));
        connect(LM[i], &ChoiceList::chosen, this, [this, i] { LM_Click(i); });
    }
    // A game's name, at most 20 characters, is always shown whole in its list.
    if (auto *names = dynamic_cast<NameDelegate *>(LM[0]->itemDelegate()))
        names->setShrinkToFit(true);
    placeTwips(LM[0], 120, 4020, 1755, 375);
    placeTwips(LM[1], 120, 4500, 1755, 315);

    for (int i : {1, 0}) {
        LS[i] = new SpellList(this);
        LS[i]->setObjectName(QStringLiteral("LS%1").arg(i));
        LS[i]->setFont(arial);
        QPalette pal = LS[i]->palette();
        pal.setColor(QPalette::Base, QColor(247, 233, 170));
        LS[i]->setPalette(pal);
        setArrowPointer(LS[i]);
        LS[i]->setAccessibleName(i == 0 ? QStringLiteral("Sorts du jeu")
                                        : QStringLiteral("Sorts du personnage"));
        LS[i]->setAccessibleDescription(i == 0 ? QStringLiteral("Entrée : apprendre le sort")
                                               : QStringLiteral("Entrée : oublier le sort"));
        connect(LS[i], &SpellList::doubleClickedAnywhere, this, [this, i] { LS_DblClick(i); });
    }
    placeTwips(LS[0], 1980, 720, 1395, 2085);
    placeTwips(LS[1], 3420, 720, 1425, 2085);

    for (int i : {11, 12, 13, 14})
        makeButton(i);

    R = new RichTextBox(this);
    R->setObjectName(QStringLiteral("R"));
    R->setBaseFontName(QStringLiteral("Times New Roman"));
    R->setBaseFontSize(8.25);
    R->setBaseFontBold(false);
    placeTwips(R, 120, 4920, 495, 495);
    R->setAccessibleName(QStringLiteral("Feuille du personnage"));
    // Tab leaves the sheet rather than writing a tab into it.
    R->setTabChangesFocus(true);
    R->hide();

    for (int i = 0; i <= 10; ++i)
        makeButton(i);

    // Tab goes down the column of buttons, through the list in front, then along the
    // top and the spell lists, as the eye reads the wall; what is hidden is passed.
    QWidget *chain[] = {B[0],  B[1],  B[2],  B[3],  B[4],  B[5],  B[6],  B[7],  B[8], B[9], B[10],
                        B[11], B[12], LM[0], LM[1], B[13], B[14], LS[0], LS[1], R,    B[15]};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    showWhatIsSeen();

    for (Place place :
         {Place::Games, Place::Characters, Place::GameSpells, Place::KnownSpells, Place::Sheet}) {
        QWidget *w = widgetOf(place);
        connect(w, &QWidget::customContextMenuRequested, this, [this, place, w](const QPoint &pos) {
            chooseItemAt(place, pos);
            showMenu(place, w->mapToGlobal(pos));
        });
    }
    setAcceptDrops(true);

    // The note is drawn as the wall's own writing: white on a darkened band of bricks.
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("Note"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setFont(fontOf(QStringLiteral("Verdana"), 8.25, true));
    m_note->setAutoFillBackground(true);
    {
        QPalette pal = m_note->palette();
        pal.setColor(QPalette::Window, QColor(0, 0, 0, 190));
        pal.setColor(QPalette::WindowText, Qt::white);
        m_note->setPalette(pal);
    }
    m_note->setMargin(2);
    setArrowPointer(m_note);
    m_note->hide();
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    m_noteTimer->setInterval(NoteSeconds * 1000);
    connect(m_noteTimer, &QTimer::timeout, m_note, &QWidget::hide);

    connect(&m_session, &Session::gameChanged, this, &fQUORV::showGameName);
    // No character current, none highlighted: a highlight left behind (a search
    // result that took its game away) would look chosen while nothing is.
    connect(&m_session, &Session::characterChanged, this, [this](const QString &name) {
        if (name.isEmpty()) {
            LM[1]->clearSelection();
            LM[1]->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
        }
    });
    // A name shown again where the note stands ends the note.
    for (auto changed : {&Session::gameChanged, &Session::characterChanged})
        connect(&m_session, changed, this, [this](const QString &name) {
            if (!name.isEmpty())
                m_note->hide();
        });
    // Through the label's own setText, which sizes the label to its text: QLabel's
    // would keep the width of the name shown before.
    connect(&m_session, &Session::characterChanged, L[1],
            [label = L[1]](const QString &name) { label->setText(name); });
    showGameName(m_session.game());
    L[1]->setText(m_session.character());
}

fQUORV::~fQUORV() = default;

void fQUORV::showGameName(const QString &game)
{
    L[0]->setText(game);
    setWindowTitle(game.isEmpty() ? QStringLiteral("QUORV") : game);
}

QWidget *fQUORV::widgetOf(Place place) const
{
    switch (place) {
    case Place::Games:
        return LM[0];
    case Place::Characters:
        return LM[1];
    case Place::GameSpells:
        return LS[0];
    case Place::KnownSpells:
        return LS[1];
    case Place::Sheet:
        return R;
    }
    return LM[0];
}

void fQUORV::addMenuAction(Place place, QAction *action)
{
    m_menus[static_cast<size_t>(place)].append(action);
    // A place with entries shows them on a right click instead of its own menu.
    widgetOf(place)->setContextMenuPolicy(Qt::CustomContextMenu);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
}

QList<QAction *> fQUORV::menuActions(Place place) const
{
    return m_menus[static_cast<size_t>(place)];
}

void fQUORV::showMenu(Place place, const QPoint &globalPos)
{
    const QList<QAction *> &actions = m_menus[static_cast<size_t>(place)];
    if (actions.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(actions);
    menu.exec(globalPos);
}

void fQUORV::chooseItemAt(Place place, const QPoint &pos)
{
    // A right-click on a spell selects it already (the list's own press does that),
    // and the spell commands act on the selection.
    if (place != Place::Games && place != Place::Characters)
        return;
    const int i = place == Place::Games ? 0 : 1;
    QListWidgetItem *item = LM[i]->itemAt(pos);
    if (!item)
        return;
    const bool current = i == 0 ? item->text() == m_session.game()
                                : item->text() == m_session.character() &&
                                      item->data(GameRole).toString() == m_session.game();
    LM[i]->setCurrentItem(item);
    if (!current)
        LM_Click(i);
}

fQUORV::Place fQUORV::placeAt(const QPoint &pos) const
{
    for (QWidget *w = childAt(pos); w && w != this; w = w->parentWidget()) {
        for (Place place : {Place::Characters, Place::GameSpells, Place::KnownSpells,
                            Place::Sheet})
            if (w == widgetOf(place))
                return place;
    }
    return Place::Games;
}

namespace
{

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

void fQUORV::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void fQUORV::dragMoveEvent(QDragMoveEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void fQUORV::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit filesDropped(placeAt(event->position().toPoint()), paths);
}

void fQUORV::setCommand(int index, std::function<void()> command)
{
    if (index >= 0 && index < CommandCount)
        m_commands[static_cast<size_t>(index)] = std::move(command);
}

void fQUORV::showEvent(QShowEvent *event)
{
    if (!m_loaded)
        Form_Load();
    BorderlessWindow::showEvent(event);
}

void fQUORV::Form_Load()
{
    m_loaded = true;
    placeTwips(this, 0, 0, 12000, 9000);
    centreWindow(this);
    // The catalogue is opened by the program before any window exists.
    emit loaded();
    const QRectF lm = twipsGeometry(LM[0]);
    const double innerHeight = height() * TwipsPerPixel;
    placeTwips(LM[0], lm.left(), lm.top(), lm.width(), innerHeight - lm.top() - 120);
    const QRectF both = twipsGeometry(LM[0]);
    placeTwips(LM[1], both.left(), both.top(), both.width(), both.height());
    // A name grows its label up to the button beside it, no further: the label's
    // design width.
    for (AutoSizeLabel *label : L) {
        label->setFrameStyle(QFrame::NoFrame);
        label->setWidthLimit(label->width());
        label->setAutoSize(true);
    }
    B_Click(13);
    // The focus starts where the eye does: in the list in front.
    LM[m_listInFront]->setFocus(Qt::OtherFocusReason);
}

void fQUORV::B_Click(int Index)
{
    if (Index >= 0 && Index < CommandCount) {
        if (const auto &command = m_commands[static_cast<size_t>(Index)])
            command();
        return;
    }
    switch (Index) {
    case 11:
    case 12:
        m_listInFront = Index - 11;
        LM[m_listInFront]->raise();
        showWhatIsSeen();
        break;
    case 13:
        layOutSpellLists(true);
        break;
    case 14:
        layOutSpellLists(false);
        break;
    case 15:
        close();
        break;
    default:
        break;
    }
}

void fQUORV::showWhatIsSeen()
{
    // A control covered whole by another is hidden as well: the picture is the same,
    // and neither Tab nor a screen reader stops on what cannot be seen. The list
    // behind the one in front, and what the sheet lies over while it is shown.
    LM[m_listInFront]->show();
    LM[1 - m_listInFront]->hide();
    const bool sheet = !R->isHidden();
    for (QWidget *covered :
         std::initializer_list<QWidget *>{LS[0], LS[1], B[13], B[14], B[15], L[0], L[1]})
        covered->setVisible(!sheet);
    B[9]->setChecked(sheet);
}

void fQUORV::pressFromKeyboard(int Index)
{
    B_Click(Index);
    // The list brought to the front is what the user wants to choose in.
    if (Index == 11 || Index == 12) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        LM[Index - 11]->setFocus(Qt::ShortcutFocusReason);
    }
}

void fQUORV::layOutSpellLists(bool sideBySide)
{
    const QRectF anchor = twipsGeometry(LS[0]);
    const double x = anchor.left();
    const double y = anchor.top();
    const double innerWidth = width() * TwipsPerPixel;
    const double innerHeight = height() * TwipsPerPixel;
    const double W = innerWidth - x - 120;
    const double H = innerHeight - y - 120;
    if (twipsGeometry(R).width() != W)
        placeTwips(R, x, 120, W, innerHeight - 240);
    if (sideBySide) {
        placeTwips(LS[0], x, y, W / 2 - 60, H);
        placeTwips(LS[1], x + W / 2 + 60, y, W / 2 - 60, H);
    } else {
        placeTwips(LS[0], x, y, W, H / 2 - 60);
        placeTwips(LS[1], x, y + H / 2 + 60, W, H / 2 - 60);
    }
}

void fQUORV::LM_Click(int Index)
{
    QListWidgetItem *item = LM[Index == 0 ? 0 : 1]->selectedItem();
    if (!item)
        return;
    if (Index == 0)
        emit gameChosen(item->text());
    else
        emit characterChosen(item->text(), item->data(GameRole).toString());
}

void fQUORV::LS_DblClick(int Index)
{
    emit spellListDoubleClicked(Index == 1 ? Place::KnownSpells : Place::GameSpells);
}

bool fQUORV::Form_KeyUp(int KeyCode, Qt::KeyboardModifiers)
{
    if (KeyCode != Qt::Key_F1)
        return false;
    m_help.open(this);
    return true;
}

} // namespace quorv
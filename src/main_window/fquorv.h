#pragma once

#include "main_window/lists.h"
#include "richtext/rich_text_box.h"
#include "shell/borderless_window.h"
#include "shell/picture_button.h"

#include <QLabel>
#include <QList>
#include <QStringList>

#include <array>
#include <functional>

namespace quorv
{

class Catalogue;
class Dialogs;
class HelpOpener;

// The main window: the catalogue browser. The labels L[0] and L[1] hold the current
// game and character for the whole program. The window reads and writes nothing of
// the catalogue but a character's known spells: the lists are filled by the
// commands installed on it, which answer its signals.
class fQUORV : public BorderlessWindow
{
    Q_OBJECT
public:
    fQUORV(Catalogue &catalogue, Dialogs &dialogs, HelpOpener &help, QWidget *parent = nullptr);

    // Buttons 0 to 8 run the catalogue commands (3 × kind + action), 9 the sheet and
    // 10 its printing. Those commands live elsewhere and are plugged in here; a
    // button without its command does nothing.
    static constexpr int CommandCount = 11;
    void setCommand(int index, std::function<void()> command);

    // Places the window, fills the game and character lists and lays the spell lists
    // out side by side. Runs once, the first time the window is shown.
    void Form_Load();
    bool isLoaded() const { return m_loaded; }

    // The places of the window that offer a right-click menu and take dropped files.
    enum class Place { Games, Characters, GameSpells, KnownSpells, Sheet };
    Q_ENUM(Place)
    // Adds an entry at the end of a place's right-click menu. The window takes the
    // action too, so that its shortcut works wherever the focus is in the window.
    void addMenuAction(Place place, QAction *action);
    // The entries of a place's right-click menu, in their order.
    QList<QAction *> menuActions(Place place) const;

    // The current game and character; empty when there is none.
    QString currentGame() const;
    QString currentCharacter() const;
    // The numbers of the selected spells of a spell list (GameSpells or KnownSpells),
    // in the list's order.
    QList<int> selectedSpells(Place place) const;
    // Makes a game current as a click on it in the game list does; false when the
    // list holds no such game.
    bool chooseGame(const QString &game);
    // Selects a spell in the game's spell list and scrolls to it; false when the
    // list does not hold it.
    bool showSpell(int number);
    // Whether the sheet is shown over the lists.
    bool isSheetShown() const;

    // Bringing the window up to date with changes made elsewhere, leaving alone
    // which list is in front. The game list (Games) or the character list
    // (Characters, items "name\t\t\t\tgame") gets new items, keeping its selection
    // and its scroll position; so does a spell list (GameSpells, KnownSpells).
    // The numbers of all the spells a spell list shows, in its order.
    QList<int> spellsShown(Place place) const;
    // The names the game list or the character list shows, in its order.
    QStringList choices(Place place) const;
    // A selected item renamed (renamedFrom to renamedTo) stays selected.
    void refillChoices(Place place, const QStringList &items,
                       const QString &renamedFrom = QString(), const QString &renamedTo = QString());
    void refillSpells(Place place, const QList<SpellRef> &spells);
    // The current game or character took a new name elsewhere: the window follows it.
    void renameCurrent(Place place, const QString &name);
    // The current game (Games: its character with it) or character (Characters) is
    // gone: it is current no more, and the caption says so in one line, `note`.
    void dropCurrent(Place place, const QString &note);

    void B_Click(int Index);
    void LM_Click(int Index);
    void LS_DblClick(int Index);

signals:
    // The load has placed the window: the game and character lists want filling.
    void loaded();
    // Another game was chosen; no character is current any more.
    void gameChosen(const QString &game);
    // A character was chosen (L[1] holds its name), or its known spells must be
    // read again; game is the character's game, which may not be the current one.
    void characterChosen(const QString &name, const QString &game);
    // Local files were dropped onto a place of the window (GameSpells when dropped
    // onto the game's spell list; Games anywhere else but the other lists).
    void filesDropped(Place place, const QStringList &paths);

public:
    PictureButton *B[16];
    QLabel *zL[3];
    AutoSizeLabel *L[2];
    ChoiceList *LM[2];
    SpellList *LS[2];
    RichTextBox *R;
    // The current character's chosen-spell list as LS(1) shows it, as last read or
    // written: a change of the known spells is written over that list only, so that
    // another user's change made meanwhile is kept (see LS_DblClick).
    QString chosenRead;

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // F1 opens the help page, wherever the focus is.
    bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) override;

private:
    void layOutSpellLists(bool sideBySide);
    QWidget *widgetOf(Place place) const;
    Place placeAt(const QPoint &pos) const;
    void showMenu(Place place, const QPoint &globalPos);

    Catalogue &m_catalogue;
    Dialogs &m_dialogs;
    HelpOpener &m_help;
    std::array<std::function<void()>, CommandCount> m_commands;
    bool m_loaded = false;
    std::array<QList<QAction *>, 5> m_menus;
};

} // namespace quorv

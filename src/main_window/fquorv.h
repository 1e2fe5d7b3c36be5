#pragma once

#include "shell/borderless_window.h"
#include "store/records.h"

#include <QList>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTextDocument;
class QTimer;

namespace quorv
{

class AutoSizeLabel;
class ChoiceList;
class HelpOpener;
class PictureButton;
class RichTextBox;
class Session;
class SpellList;

// The main window: the catalogue browser. It shows the session's current game and
// character in its labels and caption, and the lists the commands installed on it
// give it; it reads and writes nothing of the catalogue. A choice of the user is
// reported by a signal, which a command answers.
class fQUORV : public BorderlessWindow
{
    Q_OBJECT
public:
    fQUORV(Session &session, HelpOpener &help, QWidget *parent = nullptr);
    ~fQUORV() override;

    // What the window shows as current.
    Session &session() const { return m_session; }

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

    // The current game and character (the session's); empty when there is none.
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

    // The game list and the character list, refilled with no selected item.
    void showGames(const QStringList &games);
    void showCharacters(const QList<CharacterRef> &characters);
    // The game's spell list and the current character's known-spell list, refilled
    // (an empty list empties it).
    void showGameSpells(const QList<SpellRef> &spells);
    void showKnownSpells(const QList<SpellRef> &spells);
    // Bringing the window up to date with changes made elsewhere, under the user's
    // eyes: each list gets its new items, keeping its selection and its scroll
    // position, and which list is in front stays as it is. A selected game or
    // character renamed (renamedFrom to renamedTo) stays selected under its new name.
    void refreshGames(const QStringList &games, const QString &renamedFrom = QString(),
                      const QString &renamedTo = QString());
    void refreshCharacters(const QList<CharacterRef> &characters,
                           const QString &renamedFrom = QString(),
                           const QString &renamedTo = QString());
    void refreshGameSpells(const QList<SpellRef> &spells);
    void refreshKnownSpells(const QList<SpellRef> &spells);
    // The numbers of the game's spells shown, in the list's order.
    QList<int> gameSpellsShown() const;
    // The names of the characters shown, in the list's order.
    QStringList charactersShown() const;
    // What became of something the user was working on (a game, Place::Games, or a
    // character, Place::Characters): a line on the wall in the place of that one's
    // name, for NoteSeconds or until a name shows there again.
    static constexpr int NoteSeconds = 12;
    void showNote(Place about, const QString &note);
    // The note shown, empty when none is.
    QString note() const;
    // The numbers of the known spells shown, in the list's order.
    QList<int> knownSpells() const;
    // The spell selected in a spell list (GameSpells or KnownSpells), if any; a spell
    // may have an empty name, so the selection counts, not its text.
    std::optional<SpellRef> selectedSpell(Place place) const;

    // Shows the sheet over the lists: rtf is composed for the box's base font, which
    // the sheet takes in the family and weight given.
    void showSheet(const QString &family, bool bold,
                   const std::function<QByteArray(const QFont &base)> &rtf);
    void hideSheet();
    // The whole sheet as a document of its own, with the text of its first line;
    // the reader's caret and place in the box are kept.
    struct SheetCopy {
        std::unique_ptr<QTextDocument> document;
        QString heading;
    };
    SheetCopy copySheet() const;
    // What the sheet box writes for text in its formatting of the moment; the box
    // is left empty.
    QString sheetRtfOf(const QString &text);

    void B_Click(int Index);
    void LM_Click(int Index);
    void LS_DblClick(int Index);

signals:
    // The load has placed the window: the game and character lists want filling.
    void loaded();
    // A game was clicked or chosen with the keys (the current one again included).
    void gameChosen(const QString &game);
    // A character was clicked or chosen with the keys; game is the character's game,
    // which may not be the current one.
    void characterChosen(const QString &name, const QString &game);
    // A spell list was double-clicked with the left button, on an item or not
    // (GameSpells or KnownSpells).
    void spellListDoubleClicked(Place place);
    // Local files were dropped onto a place of the window (GameSpells when dropped
    // onto the game's spell list; Games anywhere else but the other lists).
    void filesDropped(Place place, const QStringList &paths);

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // F1 opens the help page, wherever the focus is.
    bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) override;

private:
    void layOutSpellLists(bool sideBySide);
    // Hides what lies covered (the list behind, what the sheet covers) and shows
    // the rest.
    void showWhatIsSeen();
    // A button's shortcut: its click, and for a list brought to the front the focus.
    void pressFromKeyboard(int Index);
    void showGameName(const QString &game);
    QWidget *widgetOf(Place place) const;
    Place placeAt(const QPoint &pos) const;
    // A menu acts on what it was opened on: a game or character right-clicked at pos
    // (in the list's viewport) is chosen first, as a click on it would.
    void chooseItemAt(Place place, const QPoint &pos);
    void showMenu(Place place, const QPoint &globalPos);

    Session &m_session;
    HelpOpener &m_help;
    std::array<std::function<void()>, CommandCount> m_commands;
    bool m_loaded = false;
    // The game list (0) or the character list (1), whichever is in front.
    int m_listInFront = 1;
    std::array<QList<QAction *>, 5> m_menus;

    // The controls, from the back of the stacking order to the front; their object
    // names are those of their arrays and indexes ("B0", "LM1", "R").
    PictureButton *B[16];
    QLabel *zL[3];
    AutoSizeLabel *L[2];
    ChoiceList *LM[2];
    SpellList *LS[2];
    RichTextBox *R;
    // The wall's transient line (showNote), in front of everything, and its clock.
    QLabel *m_note = nullptr;
    QTimer *m_noteTimer = nullptr;
};

} // namespace quorv

#pragma once

#include "editor/spell_save_request.h"
#include "richtext/rich_text_box.h"
#include "shell/borderless_window.h"
#include "shell/picture_button.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace quorv
{

class Catalogue;
class ColourDialog;
class Dialogs;
class HelpOpener;
class fQUORV;

// An image of the formatting toolbar: reports a click of the left button.
class ToolbarImage : public QLabel
{
    Q_OBJECT
public:
    ToolbarImage(int index, const QString &toolTip, QWidget *parent);
    int index() const { return m_index; }

signals:
    void clicked(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    LeftClick m_click;
};

// The spell editor: a spell's name and its rich-text description, written and
// then saved into the catalogue under the main window's current game, or
// abandoned. The window object lives for the whole run; its controls exist only
// while it is open (Form_Load creates them, every closing discards them), while
// its state values survive the closings.
class fModif : public BorderlessWindow
{
    Q_OBJECT
public:
    fModif(fQUORV &main, Catalogue &catalogue, Dialogs &dialogs, HelpOpener &help,
           ColourDialog &colours);
    ~fModif() override;

    // What a closing runs to reload the main window's spell list when a save has
    // changed a spell's name (given the current game).
    void setChargerJeu(std::function<void(const QString &jeu)> chargerJeu);
    // What saves the spell once the user asks to: given the spell as it was opened,
    // it guards against changes made elsewhere meanwhile. Without one, the editor
    // writes the spell itself under the main window's current game.
    void setSaver(SpellSaver saver) { m_saver = std::move(saver); }

    // Creates the controls, fills the toolbar and places the window.
    void Form_Load();
    bool isLoaded() const { return !R.isNull(); }

    // Fills the editor with the spell whose number is given ("-1": a new spell) and
    // shows it. False (and nothing shown) when that spell cannot be read.
    bool Ouvrir(const QString &numText);

    // 0 saves and closes, 1 closes.
    void B_Click(int Index);
    // Brings the toolbar in line with the selection of R.
    void R_SelChange();
    void P_Click(int Index);
    void R_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift);
    void C_Click(int Index);
    void C_Change();

    // The editor's state.
    const QString &numSort() const { return NumSort; }
    const QString &nomSauve() const { return NomSauve; }
    const QString &rtfSauve() const { return RtfSauve; }
    bool syncEnCours() const { return SyncEnCours; }
    bool nomChange() const { return NomChange; }

    // The controls; all null while the editor is closed.
    QPointer<QLabel> L[2];
    QPointer<QLineEdit> T;
    QPointer<PictureButton> B[2];
    QPointer<QComboBox> C[2];
    QPointer<ToolbarImage> P[13];
    QPointer<RichTextBox> R;

protected:
    // F1 opens the help page and Escape (pressed in this window) closes; Ctrl+Maj+P
    // and Ctrl+Maj+E reach the font box and the size box, whose Return gives the
    // focus back to the description.
    bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createToolbar();
    // The closing: false when the user chose to keep working.
    bool Form_Unload();
    void discardControls();
    void disconnectControls();
    void applySizeBoxText();
    void showFontName(const QString &name);
    void followPair(int offImage, std::optional<bool> on);

    fQUORV &m_main;
    Catalogue &m_catalogue;
    Dialogs &m_dialogs;
    HelpOpener &m_help;
    ColourDialog &m_colours;
    std::function<void(const QString &)> m_chargerJeu;
    SpellSaver m_saver;
    // The spell as stored when it was opened (none: a new spell), and its game.
    std::optional<Spell> m_opened;
    QString m_openedGame;

    QString NumSort;
    QString NomSauve;
    QString RtfSauve;
    bool SyncEnCours = false;
    bool NomChange = false;
    // Escape went down in this window. Only such an Escape closes it on its release:
    // the release of an Escape that closed a box on top of the editor (a question, a
    // message, the colour dialog, a box's open list) goes to the editor afterwards.
    bool m_escapePressed = false;
};

} // namespace quorv

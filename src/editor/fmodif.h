#pragma once

#include "editor/toolbar_images.h"
#include "richtext/rich_text_box.h"
#include "shell/borderless_window.h"
#include "shell/picture_button.h"
#include "store/records.h"
#include "store/result.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>

namespace quorv
{

class Catalogue;
class ColourDialog;
class Dialogs;
class HelpOpener;

// A spell as the editor hands it over to be saved.
struct SpellDraft {
    // The spell's number; none for a new spell.
    std::optional<int> number;
    QString game;
    QString name;
    QString rtf;
    // The spell as it was stored when the editor opened it (none: a new spell), so
    // that a save never writes over a change made elsewhere meanwhile.
    std::optional<Spell> opened;
};

// How a save the user asked for ended, when it did not fail.
struct SpellSaved {
    enum class Outcome {
        Saved,       // written: the editor closes
        KeepEditing, // nothing written: the editor stays open with what was typed
        Dropped,     // the user let the editor's text go: the editor closes unsaved
    };
    Outcome outcome = Outcome::KeepEditing;
    // The spell's number once written.
    int number = -1;
    // The main window's spell lists want reading again, besides when the spell's
    // name changed (a copy added, a spell saved again as new or let go).
    bool listsChanged = false;
};

// The spell editor: a spell's name and its rich-text description, written and
// then saved under the game it was opened with, or abandoned. The window object
// lives for the whole run; its controls exist only while it is open (Form_Load
// creates them, every closing discards them), while its state values survive the
// closings. It reads the spell it opens; the save is written by the writer given.
class fModif : public BorderlessWindow
{
    Q_OBJECT
public:
    fModif(Catalogue &catalogue, Dialogs &dialogs, HelpOpener &help, ColourDialog &colours);
    ~fModif() override;

    // What a save runs to write the spell: how it ended, or why it was not written.
    using Writer = std::function<Result<SpellSaved>(const SpellDraft &draft)>;
    void setWriter(Writer writer);

    // Creates the controls, fills the toolbar and places the window.
    void Form_Load();
    bool isLoaded() const { return !R.isNull(); }

    // Fills the editor with the spell of the game whose number is given ("-1": a new
    // spell of that game) and shows it. False (and nothing shown) when that spell
    // cannot be read.
    bool Ouvrir(const QString &game, const QString &numText);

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

signals:
    // A save was written: the spell's number, and whether its name changed.
    void saved(int number, bool nameChanged);
    // The editor closed, saved or abandoned.
    void closed();

protected:
    // F1 opens the help page and Escape (pressed in this window) closes; Ctrl+Maj+P
    // and Ctrl+Maj+E reach the font box and the size box, whose Return gives the
    // focus back to the description.
    bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The controls; all null while the editor is closed.
    QPointer<QLabel> L[2];
    QPointer<QLineEdit> T;
    QPointer<PictureButton> B[2];
    QPointer<QComboBox> C[2];
    QPointer<ToolbarImage> P[13];
    QPointer<RichTextBox> R;

    void createToolbar();
    // The closing: false when the user chose to keep working.
    bool Form_Unload();
    void discardControls();
    void disconnectControls();
    void applySizeBoxText();
    void showFontName(const QString &name);
    void followPair(int offImage, std::optional<bool> on);

    Catalogue &m_catalogue;
    Dialogs &m_dialogs;
    HelpOpener &m_help;
    ColourDialog &m_colours;
    Writer m_writer;
    QString m_game;
    std::optional<Spell> m_opened;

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

#include "commands/editor_commands.h"

#include "editor/fmodif.h"
#include "main_window/fquorv.h"
#include "session/session.h"
#include "shell/dialogs.h"
#include "store/catalogue.h"

namespace quorv::bQuorv
{

namespace
{

constexpr int SpellLimit = 10000;

// Loads the editor, titles it and fills it; the main window hides once it shows.
void openEditor(fQUORV &f, fModif &editor, const QString &title, const QString &numText)
{
    editor.Form_Load();
    editor.setWindowTitle(title);
    if (editor.Ouvrir(f.session().game(), numText))
        f.hide();
}

} // namespace

void NouveauSort(fQUORV &f, const Services &s)
{
    if (!s.editor)
        return;
    const Result<int> count = s.catalogue.spellCount();
    if (!succeeded(count, s.dialogs, QStringLiteral("Quorv")))
        return;
    if (*count >= SpellLimit) {
        s.dialogs.error(QStringLiteral("Le nombre maximal de quorv est atteint (10000).\r\n\r\n"
                                       "Vous ne pouvez plus ajouter de sort à moins d'en "
                                       "détruire auparavant."),
                        QStringLiteral("Quorv"));
        return;
    }
    if (f.session().game().isEmpty()) {
        s.dialogs.warning(QStringLiteral("Choisissez un jeu pour le nouveau Sort."),
                          QStringLiteral("QUORV"));
        return;
    }
    openEditor(f, *s.editor, QStringLiteral("Nouveau Sort"), QStringLiteral("-1"));
}

void ModifierSort(fQUORV &f, const Services &s)
{
    if (!s.editor)
        return;
    // A spell saved with an empty name is still a spell: the selection counts, not
    // the text it shows.
    const std::optional<SpellRef> spell = f.selectedSpell(fQUORV::Place::GameSpells);
    if (!spell) {
        s.dialogs.warning(QStringLiteral("Choisissez un Sort à modifier."),
                          QStringLiteral("QUORV"));
        return;
    }
    openEditor(f, *s.editor, QStringLiteral("Modification de Sort"),
               QString::number(spell->num));
}

Result<int> EnregistrerSort(const Services &s, const SpellDraft &draft)
{
    if (!draft.number)
        return s.catalogue.addSpell(draft.game, draft.name, draft.rtf);
    if (Result<void> updated =
            s.catalogue.updateSpell(*draft.number, draft.game, draft.name, draft.rtf);
        !updated)
        return updated.failure();
    return *draft.number;
}

void installEditor(fQUORV &f, const Services &s)
{
    if (!s.editor)
        return;
    fQUORV *w = &f;
    fModif *editor = s.editor;
    editor->setWriter([s](const SpellDraft &draft) { return EnregistrerSort(s, draft); });
    // A closing that follows a change of name reloads the game's spells, and with
    // them the known spells of a character that stays current; then the main
    // window comes back.
    QObject::connect(editor, &fModif::closed, w, [w, s, editor] {
        if (editor->nomChange())
            ChargerJeu(*w, s, w->session().game());
        w->show();
    });
}

} // namespace quorv::bQuorv

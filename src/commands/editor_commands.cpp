#include "commands/editor_commands.h"

#include "editor/fmodif.h"
#include "main_window/fquorv.h"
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
    if (editor.Ouvrir(numText))
        f.hide();
}

} // namespace

void NouveauSort(fQUORV &f, const Services &s)
{
    if (!s.editor)
        return;
    const int count = s.catalogue.spellCount();
    if (count < 0) {
        s.dialogs.error(s.catalogue.lastError(), QStringLiteral("Quorv"));
        return;
    }
    if (count >= SpellLimit) {
        s.dialogs.error(QStringLiteral("Le nombre maximal de quorv est atteint (10000).\r\n\r\n"
                                       "Vous ne pouvez plus ajouter de sort à moins d'en "
                                       "détruire auparavant."),
                        QStringLiteral("Quorv"));
        return;
    }
    if (f.L[0]->text().isEmpty()) {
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
    const QListWidgetItem *item = f.LS[0]->selectedItem();
    if (!item) {
        s.dialogs.warning(QStringLiteral("Choisissez un Sort à modifier."),
                          QStringLiteral("QUORV"));
        return;
    }
    openEditor(f, *s.editor, QStringLiteral("Modification de Sort"),
               QString::number(SpellList::numberOf(item)));
}

} // namespace quorv::bQuorv

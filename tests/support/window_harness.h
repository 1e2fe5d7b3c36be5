#pragma once

// The main window as the program builds it, for the window tests: a real catalogue
// file in a temporary folder, scripted dialogs, help and printer, the commands installed
// by the one function the program calls. Header only: each test program includes it.

#include "catalogue_fixture.h"
#include "editor_parts.h"
#include "main_window_parts.h"
#include "scripted_doubles.h"

#include "commands/install_commands.h"
#include "editor/bcolordlg.h"
#include "editor/fmodif.h"
#include "main_window/fquorv.h"
#include "main_window/lists.h"
#include "richtext/rich_text_box.h"
#include "richtext/rtf_bytes.h"
#include "session/session.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/picture_button.h"
#include "shell/printer.h"
#include "shell/progress.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace quorv::testing
{

class WindowHarness
{
public:
    enum class Commands { Installed, None };

    CatalogueFixture data;
    ScriptedDialogs dialogs;
    ScriptedHelpOpener help;
    ScriptedPrinter printer;
    ScriptedColourDialog colours;
    ScriptedProgress progress;
    Services services{data.catalogue, dialogs, help, printer, nullptr, &progress};
    Session session;
    // Last, so that the windows go first: the editor, then the main window.
    std::unique_ptr<fQUORV> window;
    std::unique_ptr<fModif> editor;

    // The store reads the descriptions' text for its search index as the program has it.
    WindowHarness() { Catalogue::setDescriptionText(plainTextOfStoredRtf); }

    // Builds the main window, with its commands unless told otherwise; not shown.
    fQUORV &create(Commands commands = Commands::Installed)
    {
        window = std::make_unique<fQUORV>(session, help);
        editor = std::make_unique<fModif>(data.catalogue, dialogs, help, colours);
        services.editor = editor.get();
        if (commands == Commands::Installed)
            installCommands(*window, services);
        return *window;
    }

    // Builds the window if it is not built yet, shows it (which loads it) and waits
    // until it is on the screen.
    fQUORV &show(Commands commands = Commands::Installed)
    {
        if (!window)
            create(commands);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("main window not exposed");
        return *window;
    }

    // A real click on the item of LM(list) whose text starts with start; the list
    // is brought to the front first, as its menu button does.
    void click(int list, const QString &start)
    {
        ChoiceList *lm = ui(*window).LM[list];
        window->B_Click(11 + list);
        for (int i = 0; i < lm->count(); ++i) {
            if (entryOf(lm->item(i)).startsWith(start)) {
                const QRect r = lm->visualItemRect(lm->item(i));
                QTest::mouseClick(lm->viewport(), Qt::LeftButton, {}, r.center());
                return;
            }
        }
        QFAIL(qPrintable("no item " + start));
    }

    // A real double click on the first item of LS(list) named name.
    void doubleClick(int list, const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        SpellList *ls = ui(*window).LS[list];
        for (int i = 0; i < ls->count(); ++i) {
            if (ls->spellAt(i).name == name) {
                ls->scrollToRow(i);
                QTest::mouseDClick(ls->viewport(), button, {}, ls->rowRect(i).center());
                return;
            }
        }
        QFAIL(qPrintable("no spell " + name));
    }

    // A real click on a picture button.
    void press(int button)
    {
        QTest::mouseClick(ui(*window).B[button], Qt::LeftButton, {}, QPoint(10, 10));
    }
};

} // namespace quorv::testing

#pragma once

// The main window over a catalogue file of its own in a temporary folder, with its
// commands installed and scripted dialogs, help and printer, for the benchmarks that
// drive the window.

#include "scripted_doubles.h"
#include "commands/install_commands.h"
#include "main_window/fquorv.h"
#include "session/session.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/printer.h"
#include "store/catalogue.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

struct WindowBench {
    QTemporaryDir dir;
    quorv::Catalogue catalogue;
    quorv::ScriptedDialogs dialogs;
    quorv::ScriptedHelpOpener help;
    quorv::ScriptedPrinter printer;
    quorv::Services services{catalogue, dialogs, help, printer};
    quorv::Session session;
    std::unique_ptr<quorv::fQUORV> window;

    bool openCatalogue() { return catalogue.open(dir.filePath(QStringLiteral("quorv.mdb"))).ok(); }

    // Builds the window with its commands, shows it and lets it load.
    void showWindow()
    {
        window = std::make_unique<quorv::fQUORV>(session, help);
        quorv::installCommands(*window, services);
        window->show();
        QCoreApplication::processEvents();
    }
};

#include "commands/cartes.h"
#include "commands/install_commands.h"
#include "editor/bcolordlg.h"
#include "editor/fmodif.h"
#include "main_window/fquorv.h"
#include "richtext/rtf_bytes.h"
#include "session/session.h"
#include "shell/app_icon.h"
#include "shell/dialogs.h"
#include "shell/french_translations.h"
#include "shell/fsplash.h"
#include "shell/help_window.h"
#include "shell/printer.h"
#include "shell/window_watch.h"
#include "startup/open_catalogue.h"
#include "startup/prepare_search.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/catalogue_choice.h"
#include "store/catalogue_copy.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace
{

const char *const kCopyOption = "copy-catalogue";

// Copying a catalogue is work for the command line: it needs no screen.
bool asksForCopy(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--copy-catalogue") == 0 ||
            std::strncmp(argv[i], "--copy-catalogue=", 17) == 0)
            return true;
    return false;
}

// Writing the cards or the sheet as a PDF file is work for the command line too:
// it needs fonts, but no screen.
bool asksForPdf(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--cards") == 0 || std::strcmp(argv[i], "--sheet-pdf") == 0)
            return true;
    return false;
}

struct Options {
    QCommandLineOption catalogue{
        QStringLiteral("catalogue"),
        QStringLiteral(
            "Fichier du catalogue, ou adresse postgresql://utilisateur@serveur:port/base "
            "d'un catalogue partagé sur un serveur, retenue pour les démarrages "
            "suivants."),
        QStringLiteral("CATALOGUE")};
    QCommandLineOption copy{QLatin1String(kCopyOption),
                            QStringLiteral("Copier le catalogue SOURCE dans le catalogue "
                                           "DESTINATION, nouveau ou vide, puis quitter."),
                            QStringLiteral("SOURCE")};
    QCommandLineOption cards{QStringLiteral("cards"),
                             QStringLiteral("Enregistrer les cartes de sorts du perso PERSO du "
                                            "jeu JEU dans le fichier PDF FICHIER, puis quitter.")};
    QCommandLineOption sheetPdf{QStringLiteral("sheet-pdf"),
                                QStringLiteral("Enregistrer la Feuille du perso PERSO du jeu JEU "
                                               "dans le fichier PDF FICHIER, puis quitter.")};
    // For start-up measurements: leave as soon as the main window is shown.
    QCommandLineOption hiddenExit{QStringLiteral("exit-after-start"),
                                  QStringLiteral("Quitter une fois la fenêtre montrée.")};

    explicit Options(QCommandLineParser &parser)
    {
        parser.setApplicationDescription(QStringLiteral("QUORV, catalogue de sorts"));
        parser.addHelpOption();
        hiddenExit.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(catalogue);
        parser.addOption(copy);
        parser.addOption(cards);
        parser.addOption(sheetPdf);
        parser.addOption(hiddenExit);
        parser.addPositionalArgument(QStringLiteral("DESTINATION"),
                                     QStringLiteral("Avec --copy-catalogue : le catalogue où "
                                                    "copier."),
                                     QStringLiteral("[DESTINATION]"));
        parser.addPositionalArgument(QStringLiteral("JEU PERSO FICHIER"),
                                     QStringLiteral("Avec --cards ou --sheet-pdf : le jeu, le "
                                                    "perso et le fichier PDF à écrire."),
                                     QStringLiteral("[JEU PERSO FICHIER]"));
    }
};

int copyCatalogueMain(const QCommandLineParser &parser, const Options &options)
{
    const QStringList rest = parser.positionalArguments();
    if (rest.size() != 1) {
        std::fputs("Utilisation : quorv --copy-catalogue SOURCE DESTINATION\n", stderr);
        return 2;
    }
    const quorv::CopyFileResult result =
        quorv::copyCatalogueFile(parser.value(options.copy), rest.front());
    std::fputs(qPrintable(result.message + QLatin1Char('\n')), result.ok ? stdout : stderr);
    return result.ok ? 0 : 1;
}

int pdfMain(const QCommandLineParser &parser, const Options &options)
{
    const bool cards = parser.isSet(options.cards);
    const QStringList rest = parser.positionalArguments();
    if (rest.size() != 3 || (cards && parser.isSet(options.sheetPdf))) {
        std::fputs(cards ? "Utilisation : quorv --cards JEU PERSO FICHIER.pdf\n"
                         : "Utilisation : quorv --sheet-pdf JEU PERSO FICHIER.pdf\n",
                   stderr);
        return 2;
    }
    quorv::CatalogueChoice choice(quorv::programSettings());
    const std::optional<QString> named = parser.isSet(options.catalogue)
                                             ? std::optional(parser.value(options.catalogue))
                                             : std::nullopt;
    quorv::Catalogue catalogue;
    if (!catalogue.open(choice.location(named), quorv::Catalogue::OpenMode::ReadOnly)) {
        std::fputs(qPrintable(catalogue.lastError() + QLatin1Char('\n')), stderr);
        return 1;
    }
    const QString error = quorv::bQuorv::writePdfOf(
        catalogue, cards ? quorv::bQuorv::PdfOf::Cards : quorv::bQuorv::PdfOf::Sheet, rest[0],
        rest[1], rest[2]);
    if (!error.isEmpty()) {
        std::fputs(qPrintable(error + QLatin1Char('\n')), stderr);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The store keeps its search index from the descriptions' text, read by the codec.
    quorv::Catalogue::setDescriptionText(quorv::plainTextOfRtf);
    if (asksForPdf(argc, argv)) {
        // Fonts come from the system; no window is shown, so no screen is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("quorv"));
        quorv::installFrenchTranslations(app);
        QCommandLineParser parser;
        const Options options(parser);
        parser.process(app);
        return pdfMain(parser, options);
    }

    if (asksForCopy(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("quorv"));
        quorv::installFrenchTranslations(app);
        QCommandLineParser parser;
        const Options options(parser);
        parser.process(app);
        return copyCatalogueMain(parser, options);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorv"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    quorv::installFrenchTranslations(app);
    // The desktop matches the windows to the menu entry quorv.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorv"));
    QApplication::setWindowIcon(quorv::applicationIconSet());

    QCommandLineParser parser;
    const Options options(parser);
    const QCommandLineOption &catalogueOption = options.catalogue;
    const QCommandLineOption &hiddenExit = options.hiddenExit;
    parser.process(app);

    quorv::MessageBoxDialogs dialogs;
    quorv::Catalogue catalogue;
    quorv::CatalogueChoice choice(quorv::programSettings());
    const std::optional<QString> named =
        parser.isSet(catalogueOption) ? std::optional(parser.value(catalogueOption)) : std::nullopt;
    if (choice.remembered(named)) {
        // A shared catalogue remembered from an earlier start: when it cannot be
        // opened, the message also says how to go back to this computer's file.
        if (!catalogue.open(choice.location(named))) {
            dialogs.error(
                catalogue.lastError() +
                    QStringLiteral("\n\nCe catalogue partagé est celui d'un démarrage "
                                   "précédent. Pour revenir au catalogue de cet "
                                   "ordinateur, lancez «\u00A0quorv --catalogue %1\u00A0».")
                        .arg(quorv::Catalogue::defaultPath()),
                QStringLiteral("QUORV"));
            return 1;
        }
    } else if (!quorv::openCatalogueAtStart(catalogue, choice.location(named), dialogs)) {
        return 1;
    }
    choice.opened(named);

    // Once a day of use, a copy of the catalogue before its first change.
    quorv::DailyBackup backup(catalogue, [&dialogs](const QString &message) {
        dialogs.warning(message, QStringLiteral("QUORV"));
    });
    backup.install();
    // After the daily copy is hooked: building the search index is a change.
    quorv::prepareSearchAtStart(catalogue, dialogs);

    // F1 shows the help page in QUORV's own window, from every window and box.
    quorv::BrowserHelpOpener help;
    const quorv::HelpKey helpKey(help);
    quorv::SystemPrinter printer;
    quorv::Session session;
    quorv::fQUORV main(session, help);
    dialogs.setOwner(&main);
    // The editor's messages belong to the editor, the one window shown while it is open.
    quorv::MessageBoxDialogs editorDialogs;
    quorv::PlatformColourDialog colours;
    quorv::fModif editor(catalogue, editorDialogs, help, colours);
    editorDialogs.setOwner(&editor);
    quorv::installCommands(main, {catalogue, dialogs, help, printer, &editor});
    quorv::quitWhenNoWindowLeft();

    auto *splash = new quorv::fSplash(&main, help);
    splash->Form_Load();
    if (parser.isSet(hiddenExit))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

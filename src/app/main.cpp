#include "commands/card_commands.h"
#include "commands/game_sharing.h"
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
#include "shell/pictures.h"
#include "shell/printer.h"
#include "shell/window_watch.h"
#include "startup/open_catalogue.h"
#include "startup/prepare_search.h"
#include "store/access/catalogue_file_copy.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/catalogue_choice.h"
#include "store/catalogue_copy.h"
#include "store/quoting.h"
#include "store/sharing/game_transfer.h"
#include "store/typed_name.h"
#include "table/table_service.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <cstring>

namespace
{

const char *const kCopyOption = "copy-catalogue";

// Copying a catalogue, exporting or importing a game are work for the command
// line: they need no screen.
bool asksForCommandLineWork(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        for (const char *option : {"--copy-catalogue", "--export-game", "--import-game"}) {
            const size_t n = std::strlen(option);
            if (std::strncmp(argv[i], option, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '='))
                return true;
        }
    return false;
}

// Serving a character's spells to the table needs no screen either.
bool asksForTable(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--table") == 0)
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
    QCommandLineOption exportGame{
        QStringLiteral("export-game"),
        QStringLiteral("Exporter le jeu JEU du catalogue dans le fichier FICHIER (un "
                       "catalogue QUORV qui ne tient que ce jeu), puis quitter."),
        QStringLiteral("JEU")};
    QCommandLineOption withCharacters{
        QStringLiteral("with-characters"),
        QStringLiteral("Avec --export-game : exporter aussi les personnages du jeu, avec "
                       "leurs sorts connus.")};
    QCommandLineOption importGame{
        QStringLiteral("import-game"),
        QStringLiteral("Importer dans le catalogue le jeu du fichier FICHIER (un jeu "
                       "exporté, un catalogue QUORV ou le catalogue Access de la version "
                       "Windows), puis quitter."),
        QStringLiteral("FICHIER")};
    QCommandLineOption game{QStringLiteral("game"),
                            QStringLiteral("Avec --import-game : le jeu à prendre dans un "
                                           "fichier qui en tient plusieurs."),
                            QStringLiteral("JEU")};
    QCommandLineOption as{QStringLiteral("as"),
                          QStringLiteral("Avec --import-game : le nom que le jeu prend dans "
                                         "le catalogue (20 caractères au plus)."),
                          QStringLiteral("NOM")};
    QCommandLineOption merge{
        QStringLiteral("merge"),
        QStringLiteral("Avec --import-game : fusionner avec le jeu du même nom. Un sort dont "
                       "le nom existe déjà : keep-both (le nouveau nommé « Nom (2) »), "
                       "replace (le remplacer, un pour un s'ils sont plusieurs) ou skip (le "
                       "laisser de côté) ; un sort sans équivalent est ajouté. Un personnage "
                       "qui existe déjà : ajouté sous « NOM (2) » (keep-both), gardant ses sorts "
                       "connus et apprenant ceux du fichier (replace), ou laissé tel quel (skip)."),
        QStringLiteral("CHOIX")};
    QCommandLineOption cards{QStringLiteral("cards"),
                             QStringLiteral("Enregistrer les cartes de sorts du perso PERSO du "
                                            "jeu JEU dans le fichier PDF FICHIER, puis quitter.")};
    QCommandLineOption sheetPdf{QStringLiteral("sheet-pdf"),
                                QStringLiteral("Enregistrer la Feuille du perso PERSO du jeu JEU "
                                               "dans le fichier PDF FICHIER, puis quitter.")};
    QCommandLineOption table{QStringLiteral("table"),
                             QStringLiteral("Montrer à la table les sorts du perso PERSO du jeu "
                                            "JEU (ou tous ceux du jeu), sur le réseau local, "
                                            "jusqu'à l'arrêt du programme ; l'adresse de la "
                                            "page est écrite sur la sortie.")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Avec --table : le port où servir (sinon un port "
                                           "libre)."),
                            QStringLiteral("N")};
    QCommandLineOption anyNetwork{QStringLiteral("any-network"),
                                  QStringLiteral("Avec --table : répondre aussi aux appareils "
                                                 "hors du réseau local.")};
    // For start-up measurements: leave once the main window has been painted.
    QCommandLineOption hiddenExit{QStringLiteral("exit-after-start"),
                                  QStringLiteral("Quitter une fois la fenêtre montrée.")};

    explicit Options(QCommandLineParser &parser)
    {
        parser.setApplicationDescription(QStringLiteral("QUORV, catalogue de sorts"));
        parser.addHelpOption();
        hiddenExit.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(catalogue);
        parser.addOption(copy);
        for (const QCommandLineOption *o :
             {&exportGame, &withCharacters, &importGame, &game, &as, &merge})
            parser.addOption(*o);
        parser.addOption(cards);
        parser.addOption(sheetPdf);
        for (const QCommandLineOption *o : {&table, &port, &anyNetwork})
            parser.addOption(*o);
        parser.addOption(hiddenExit);
        parser.addPositionalArgument(QStringLiteral("DESTINATION"),
                                     QStringLiteral("Avec --copy-catalogue : le catalogue où "
                                                    "copier ; avec --export-game : le fichier "
                                                    "où exporter le jeu ; seul : un jeu "
                                                    "partagé (.quorv) à importer."),
                                     QStringLiteral("[FICHIER]"));
        parser.addPositionalArgument(QStringLiteral("JEU PERSO FICHIER"),
                                     QStringLiteral("Avec --cards ou --sheet-pdf : le jeu, le "
                                                    "perso et le fichier PDF à écrire."),
                                     QStringLiteral("[JEU PERSO FICHIER]"));
        parser.addPositionalArgument(QStringLiteral("JEU PERSO"),
                                     QStringLiteral("Avec --table : le jeu et le perso dont les "
                                                    "sorts vont à la table (le jeu seul : tous "
                                                    "ses sorts)."),
                                     QStringLiteral("[JEU [PERSO]]"));
    }
};

int copyCatalogueMain(const QCommandLineParser &parser, const Options &options)
{
    const QStringList rest = parser.positionalArguments();
    if (rest.size() != 1) {
        std::fputs("Utilisation : quorv --copy-catalogue SOURCE DESTINATION\n", stderr);
        return 2;
    }
    const quorv::Result<QString> result =
        quorv::copyCatalogueFile(parser.value(options.copy), rest.front());
    std::fputs(qPrintable((result ? *result : result.message()) + QLatin1Char('\n')),
               result ? stdout : stderr);
    return result ? 0 : 1;
}

// Leaves the event loop after the first paint of the window it watches: the
// window is then on the screen.
// Runs a task once, from the event loop, after the first paint of the widget it watches.
class AfterFirstPaint : public QObject
{
public:
    explicit AfterFirstPaint(std::function<void()> task) : m_task(std::move(task)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { m_task(); });
        }
        return false;
    }

private:
    std::function<void()> m_task;
};

// The catalogue a command-line form works on: the one named by --catalogue, else
// the one the program would open. False, with the reason on the error output, when
// it cannot be opened.
bool openForCommand(quorv::Catalogue &catalogue, const QCommandLineParser &parser,
                    const Options &options, quorv::Catalogue::OpenMode mode)
{
    quorv::CatalogueChoice choice(quorv::programSettings());
    const std::optional<QString> named = parser.isSet(options.catalogue)
                                             ? std::optional(parser.value(options.catalogue))
                                             : std::nullopt;
    if (const quorv::Result<void> opened = catalogue.open(choice.location(named), mode);
        !opened) {
        std::fputs(qPrintable(opened.message() + QLatin1Char('\n')), stderr);
        return false;
    }
    return true;
}

// Exporting and importing a game work on the catalogue the program would open.
int gameTransferMain(const QCommandLineParser &parser, const Options &options)
{
    const QStringList rest = parser.positionalArguments();
    const bool exporting = parser.isSet(options.exportGame);
    if (exporting == parser.isSet(options.importGame) || rest.size() != (exporting ? 1 : 0)) {
        std::fputs("Utilisation : quorv --export-game JEU FICHIER [--with-characters]\n"
                   "              quorv --import-game FICHIER [--game JEU] [--as NOM] "
                   "[--merge keep-both|replace|skip]\n",
                   stderr);
        return 2;
    }
    quorv::ImportFileRequest request;
    if (!exporting) {
        request.file = parser.value(options.importGame);
        request.game = parser.value(options.game);
        request.as = parser.value(options.as);
        if (parser.isSet(options.merge)) {
            const QString how = parser.value(options.merge);
            request.merge = true;
            if (how == QLatin1String("keep-both"))
                request.onExisting = quorv::OnExistingSpell::KeepBoth;
            else if (how == QLatin1String("replace"))
                request.onExisting = quorv::OnExistingSpell::Replace;
            else if (how == QLatin1String("skip"))
                request.onExisting = quorv::OnExistingSpell::Skip;
            else {
                std::fputs("--merge : keep-both, replace ou skip.\n", stderr);
                return 2;
            }
        }
    }

    quorv::Catalogue catalogue;
    if (!openForCommand(catalogue, parser, options,
                        exporting ? quorv::Catalogue::OpenMode::ReadOnly
                                  : quorv::Catalogue::OpenMode::ReadWrite))
        return 1;
    quorv::DailyBackup backup(catalogue, [](const QString &message) {
        std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
    });
    if (!exporting)
        backup.install();
    QString game = parser.value(options.exportGame);
    if (exporting) {
        // Typed as the user likes (typedName), exported under its stored name.
        const quorv::Result<QStringList> games = catalogue.games();
        if (!games) {
            std::fputs(qPrintable(games.message() + QLatin1Char('\n')), stderr);
            return 1;
        }
        if (const std::optional<QString> named = quorv::typedName(*games, game))
            game = *named;
    }
    const quorv::Result<QString> result =
        exporting ? quorv::exportGameFile(catalogue, game, rest.front(),
                                          parser.isSet(options.withCharacters))
                  : quorv::importGameFile(catalogue, request);
    std::fputs(qPrintable((result ? *result : result.message()) + QLatin1Char('\n')),
               result ? stdout : stderr);
    return result ? 0 : 1;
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
    quorv::Catalogue catalogue;
    if (!openForCommand(catalogue, parser, options, quorv::Catalogue::OpenMode::ReadOnly))
        return 1;
    const quorv::Result<void> written = quorv::bQuorv::writePdfOf(
        catalogue, cards ? quorv::bQuorv::PdfOf::Cards : quorv::bQuorv::PdfOf::Sheet, rest[0],
        rest[1], rest[2]);
    if (!written) {
        std::fputs(qPrintable(written.message() + QLatin1Char('\n')), stderr);
        return 1;
    }
    return 0;
}

// Serves a character's (or a game's) spells until the program is stopped; the
// address goes to the standard output as soon as the page is served.
int tableMain(QCoreApplication &app, const QCommandLineParser &parser, const Options &options)
{
    const QStringList rest = parser.positionalArguments();
    bool portOk = true;
    const uint port = parser.isSet(options.port) ? parser.value(options.port).toUInt(&portOk) : 0;
    if (rest.isEmpty() || rest.size() > 2 || !portOk || port > 65535) {
        std::fputs("Utilisation : quorv --table JEU [PERSO] [--port N] [--any-network]\n", stderr);
        return 2;
    }
    quorv::Catalogue catalogue;
    if (!openForCommand(catalogue, parser, options, quorv::Catalogue::OpenMode::ReadOnly))
        return 1;
    // Names are found as typed (typedName): "mage" finds the stored « MAGE ».
    const quorv::Result<QStringList> games = catalogue.games();
    const quorv::Result<QList<quorv::CharacterRef>> characters = catalogue.characters();
    if (!games || !characters) {
        std::fputs(qPrintable((games ? characters.message() : games.message()) + QLatin1Char('\n')),
                   stderr);
        return 1;
    }
    quorv::table::ShareSubject subject;
    const std::optional<QString> game = quorv::typedName(*games, rest[0]);
    if (!game) {
        std::fputs(qPrintable(QStringLiteral("Le jeu %1 n'est pas dans le catalogue.\n")
                                  .arg(quorv::quoted(rest[0]))),
                   stderr);
        return 1;
    }
    subject.game = *game;
    if (rest.size() == 2) {
        QStringList ofGame;
        for (const quorv::CharacterRef &c : *characters)
            if (c.game == *game)
                ofGame << c.name;
        const std::optional<QString> character = quorv::typedName(ofGame, rest[1]);
        if (!character) {
            std::fputs(qPrintable(QStringLiteral("Le perso %1 n'est pas dans le jeu %2.\n")
                                      .arg(quorv::quoted(rest[1]), quorv::quoted(*game))),
                       stderr);
            return 1;
        }
        subject.character = *character;
    }
    quorv::table::TableEngine::Settings settings;
    settings.catalogue = catalogue.path();
    settings.port = quint16(port);
    settings.network.anyNetwork = parser.isSet(options.anyNetwork);
    quorv::table::TableService service(settings);
    QObject::connect(&service, &quorv::table::TableService::failed, &app,
                     [&app](const QString &message) {
                         std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
                         app.exit(1);
                     });
    QObject::connect(&service, &quorv::table::TableService::shareFailed, &app,
                     [&app](int, const QString &message) {
                         std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
                         app.exit(1);
                     });
    QObject::connect(&service, &quorv::table::TableService::shared, &app,
                     [](int, const QUrl &address) {
                         std::fputs(qPrintable(address.toString() + QLatin1Char('\n')), stdout);
                         std::fflush(stdout);
                     });
    service.share(subject);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // The store keeps its search index from the descriptions' text, read by the codec.
    quorv::Catalogue::setDescriptionText(quorv::plainTextOfStoredRtf);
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

    if (asksForTable(argc, argv)) {
        // The descriptions are read by the codec, which needs fonts but no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("quorv"));
        quorv::installFrenchTranslations(app);
        QCommandLineParser parser;
        const Options options(parser);
        parser.process(app);
        return tableMain(app, parser, options);
    }

    if (asksForCommandLineWork(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("quorv"));
        quorv::installFrenchTranslations(app);
        QCommandLineParser parser;
        const Options options(parser);
        parser.process(app);
        if (parser.isSet(options.copy))
            return copyCatalogueMain(parser, options);
        return gameTransferMain(parser, options);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorv"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    quorv::installFrenchTranslations(app);
    // The desktop matches the windows to the menu entry quorv.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorv"));

    QCommandLineParser parser;
    const Options options(parser);
    const QCommandLineOption &catalogueOption = options.catalogue;
    const QCommandLineOption &hiddenExit = options.hiddenExit;
    // Before any thread starts: an unknown option, --help or --version end the
    // program right here.
    parser.process(app);
    // The pictures of the first screen are painted on another core while the
    // catalogue opens and the windows are built, in the order the windows ask for
    // them; the brick walls, wanted at the first paint only, last.
    using quorv::Picture;
    const quorv::PicturesInBackground pictures(
        {Picture::WindowIcon, Picture::Cross, Picture::WordJeu, Picture::WordPerso,
         Picture::VerticalBars, Picture::HorizontalBars, Picture::LetterN, Picture::LetterM,
         Picture::LetterS, Picture::WordFeuille, Picture::WordImprimer, Picture::SplashBackground,
         Picture::MainBackground});
    QApplication::setWindowIcon(quorv::applicationIconSet());

    quorv::MessageBoxDialogs dialogs;
    quorv::Catalogue catalogue;
    quorv::CatalogueChoice choice(quorv::programSettings());
    const std::optional<QString> named =
        parser.isSet(catalogueOption) ? std::optional(parser.value(catalogueOption)) : std::nullopt;
    if (choice.remembered(named)) {
        // A shared catalogue remembered from an earlier start: when it cannot be
        // opened, the message also says how to go back to this computer's file.
        if (const quorv::Result<void> opened = catalogue.open(choice.location(named)); !opened) {
            dialogs.error(
                opened.message() +
                    QStringLiteral("\n\nCe catalogue partagé est celui d'un démarrage "
                                   "précédent. Pour revenir au catalogue de cet "
                                   "ordinateur, lancez %1.")
                        .arg(quorv::quoted(QStringLiteral("quorv --catalogue ") +
                                           quorv::Catalogue::defaultPath())),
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
    const quorv::Services services{catalogue, dialogs, help, printer, &editor};
    quorv::installCommands(main, services);
    // The search index is checked (built, when missing) on a worker once the window
    // is on the screen; a build is a change, so the daily copy hooked above is made
    // first.
    quorv::SearchPreparation searchPreparation(catalogue, dialogs, &main);
    AfterFirstPaint prepareSearch([&searchPreparation] { searchPreparation.start(); });
    main.installEventFilter(&prepareSearch);
    // A shared game opened from the file manager (quorv FILE) is offered for import
    // once the window is on the screen, and once the search index is ready: the
    // import would otherwise wait on the worker's hold on the catalogue.
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
        QTimer::singleShot(
            500, &main, [&main, &services, &searchPreparation, file = files.front()] {
                auto import = [&main, &services, file] {
                    quorv::bQuorv::ImporterJeu(main, services, file);
                };
                if (!searchPreparation.running()) {
                    import();
                    return;
                }
                QObject::connect(&searchPreparation, &quorv::SearchPreparation::finished, &main,
                                 import, Qt::SingleShotConnection);
            });
    quorv::quitWhenNoWindowLeft();
    // Filters run newest first: the quit is asked before the search is prepared.
    AfterFirstPaint quitAfterPaint([] { QCoreApplication::quit(); });
    if (parser.isSet(hiddenExit))
        main.installEventFilter(&quitAfterPaint);
    auto *splash = new quorv::fSplash(&main, help);
    splash->Form_Load();
    return app.exec();
}

#include "main_window/fquorv.h"
#include "shell/dialogs.h"
#include "shell/french_translations.h"
#include "shell/fsplash.h"
#include "shell/help_opener.h"
#include "shell/window_watch.h"
#include "store/backup.h"
#include "store/catalogue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorv"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    quorv::installFrenchTranslations(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("QUORV, catalogue de sorts"));
    parser.addHelpOption();
    const QCommandLineOption catalogueOption(QStringLiteral("catalogue"),
                                             QStringLiteral("Fichier du catalogue."),
                                             QStringLiteral("FICHIER"));
    // For start-up measurements: leave as soon as the main window is shown.
    QCommandLineOption hiddenExit(QStringLiteral("exit-after-start"),
                                  QStringLiteral("Quitter une fois la fenêtre montrée."));
    hiddenExit.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(catalogueOption);
    parser.addOption(hiddenExit);
    parser.process(app);

    quorv::MessageBoxDialogs dialogs;
    quorv::Catalogue catalogue;
    const QString path = parser.isSet(catalogueOption) ? parser.value(catalogueOption)
                                                       : quorv::Catalogue::defaultPath();
    if (!catalogue.open(path)) {
        dialogs.error(catalogue.lastError(), QStringLiteral("QUORV"));
        return 1;
    }

    // Once a day of use, a copy of the catalogue before its first change.
    quorv::DailyBackup backup(catalogue, [&dialogs](const QString &message) {
        dialogs.warning(message, QStringLiteral("QUORV"));
    });
    backup.install();

    quorv::DesktopHelpOpener help;
    quorv::fQUORV main(catalogue, dialogs, help);
    dialogs.setOwner(&main);
    quorv::quitWhenNoWindowLeft();

    auto *splash = new quorv::fSplash(&main, help);
    splash->Form_Load();
    if (parser.isSet(hiddenExit))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

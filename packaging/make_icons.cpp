// Writes the program's icon at each installed size: quorv-<size>.png in the folder given.
#include "shell/app_icon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() includes the program's own name, so exactly one FOLDER must follow; a wrong
    // count exits with 2, apart from the 1 of a failure.
    if (args.size() != 2) {
        std::fputs("usage: quorv-icons FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(args[1]);
    // mkpath also succeeds when the folder already exists, so running again into the same folder
    // works.
    if (!QDir().mkpath(folder.path()))
        return 1;
    for (const int size : quorv::kApplicationIconSizes) {
        const QString file = folder.filePath(QStringLiteral("quorv-%1.png").arg(size));
        // The first size that cannot be saved ends the run with 1; icons already written stay in
        // the folder.
        if (!quorv::applicationIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

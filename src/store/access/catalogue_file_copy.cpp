#include "store/access/catalogue_file_copy.h"

#include "store/access/access_catalogue.h"
#include "store/catalogue.h"
#include "store/file_safety.h"
#include "store/quoting.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace quorv
{

namespace
{

QString copiedReport(const CopyCount &count, const QString &from, const QString &to)
{
    const QString spells =
        count.spells == 1 ? QStringLiteral("1 sort") : QStringLiteral("%1 sorts").arg(count.spells);
    const QString characters = count.characters == 1
                                   ? QStringLiteral("1 personnage")
                                   : QStringLiteral("%1 personnages").arg(count.characters);
    return QStringLiteral("Catalogue %1 copié dans %2 : %3, %4.")
        .arg(quotedPath(from), quotedPath(to), spells, characters);
}

} // namespace

Result<QString> copyCatalogueFile(const QString &fromPath, const QString &toPath)
{
    // Either side may be a file or a catalogue on a server.
    const bool fromServer = Catalogue::isServerLocation(fromPath);
    const bool toServer = Catalogue::isServerLocation(toPath);
    const QString from = fromServer ? fromPath : QFileInfo(fromPath).absoluteFilePath();
    const QString to = toServer ? toPath : QFileInfo(toPath).absoluteFilePath();
    auto notCopied = [&](const QString &why) {
        return Failure{QStringLiteral("Le catalogue %1 n'a pas été copié dans %2.\n%3")
                           .arg(quotedPath(Catalogue::shownLocation(from)),
                                quotedPath(Catalogue::shownLocation(to)), why),
                       why};
    };

    if (!fromServer && !QFileInfo(from).isFile())
        return notCopied(QStringLiteral("Ce fichier n'existe pas."));
    if (!fromServer && !toServer && QFileInfo(to).exists() &&
        QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return notCopied(QStringLiteral("C'est le même fichier."));

    // The catalogue of the Windows program is read as it is, never written.
    std::unique_ptr<CatalogueSource> source;
    if (AccessCatalogue::isAccessFile(from)) {
        auto access = std::make_unique<AccessCatalogue>();
        if (Result<void> opened = access->open(from); !opened)
            return notCopied(opened.message());
        source = std::move(access);
    } else {
        auto catalogue = std::make_unique<Catalogue>();
        if (Result<void> opened = catalogue->open(from, Catalogue::OpenMode::ReadOnly); !opened)
            return notCopied(opened.message());
        source = std::move(catalogue);
    }

    // A new catalogue file is written under a hidden name of its own beside the
    // destination and takes the destination's name once complete: a copy stopped
    // half-way never leaves a catalogue that looks whole, and the next start
    // removes what it left.
    const bool created = !toServer && !QFileInfo::exists(to) && !QFileInfo(to).isSymLink();
    if (!toServer)
        removeStaleWorkFiles(QFileInfo(to).absolutePath());
    const QString written = created ? workFilePath(to, QStringLiteral("copy")) : to;
    auto removeWritten = [&] {
        QFile::remove(written);
        QFile::remove(written + QStringLiteral("-journal"));
    };
    auto named = [&](QString why) {
        return created ? why.replace(quotedPath(written), quotedPath(to)) : why;
    };
    std::optional<Result<CopyCount>> count;
    {
        Catalogue target;
        if (Result<void> opened = target.open(written); !opened) {
            if (created)
                removeWritten();
            return notCopied(named(opened.message()));
        }
        count = copyCatalogue(*source, target);
    }
    if (!*count) {
        // Nothing of a failed copy stays behind.
        if (created)
            removeWritten();
        return notCopied(named(count->message()));
    }
    if (created && !QFile::rename(written, to)) {
        removeWritten();
        return notCopied(QStringLiteral("Le nouveau catalogue n'a pas pu prendre le nom %1.")
                             .arg(quotedPath(to)));
    }
    return copiedReport(**count, Catalogue::shownLocation(from), Catalogue::shownLocation(to));
}

} // namespace quorv

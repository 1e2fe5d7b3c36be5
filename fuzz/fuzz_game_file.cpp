// libFuzzer target for the files a game is imported from (a shared game, a whole
// QUORV catalogue): an SQLite file from somebody else, read as untrusted input.
// Each input is written to a file, opened as a game source, its games listed and
// the first few imported into a catalogue of the fuzzer's own, then removed from it
// again. Besides crashes, hangs and leaks it checks the importer's promises: a
// refusal says why in a sentence, the source file is never written, and nothing
// that comes in is longer than a catalogue keeps or holds a control character.
//
// Inputs that do not start as an SQLite file are left alone: the Access files of
// the Windows program have a fuzzer of their own.
#include "store/catalogue.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

QCoreApplication *app = nullptr;
QString inputPath;
quorv::Catalogue *receiving = nullptr;
QString receivingPath;
const QString kImported = QStringLiteral("FUZZ");

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    app = new QCoreApplication(*argc, *argv);
    const QString dir = QStringLiteral("/tmp/fuzz-game-file-%1").arg(::getpid());
    QDir().mkpath(dir);
    inputPath = dir + QStringLiteral("/shared.quorv");
    receivingPath = dir + QStringLiteral("/receiving.db");
    receiving = new quorv::Catalogue;
    if (const quorv::Result<void> opened =
            receiving->open(receivingPath, quorv::Catalogue::OpenMode::ReadWrite);
        !opened) {
        std::fprintf(stderr, "no receiving catalogue: %s\n", qPrintable(opened.message()));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const char kHeader[] = "SQLite format 3";
    if (size < sizeof kHeader || std::memcmp(data, kHeader, sizeof kHeader) != 0)
        return 0;
    {
        QFile file(inputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QByteArray before = digestOf(inputPath);

    const quorv::Result<std::unique_ptr<quorv::GameSource>> source =
        quorv::openGameSource(inputPath, receivingPath);
    if (!source) {
        check(source.message().endsWith(QLatin1Char('.')), "a refusal is a sentence");
        check(digestOf(inputPath) == before, "a refused file is left as it was");
        return 0;
    }
    const quorv::Result<QStringList> games = (*source)->games();
    if (!games) {
        check(games.message().endsWith(QLatin1Char('.')), "a failed read says why");
        return 0;
    }
    for (qsizetype g = 0; g < games->size() && g < 3; ++g) {
        quorv::ImportChoice choice;
        choice.game = games->at(g);
        choice.as = kImported;
        choice.merge = g > 0;
        choice.onExisting = quorv::OnExistingSpell(g % 3);
        const quorv::Result<quorv::ImportReport> report =
            quorv::importGame(**source, *receiving, choice);
        if (!report) {
            check(report.message().endsWith(QLatin1Char('.')), "a failed import says why");
            continue;
        }
        check(!report->summary().isEmpty(), "an import has a summary");
    }
    // What came in is what a catalogue may hold.
    for (const quorv::SpellRef &spell : receiving->spellsOfGame(kImported).valueOr({})) {
        check(spell.name.size() <= quorv::kSpellNameLimit, "a spell name within its limit");
        check(!quorv::hasControlCharacters(spell.name), "no control character in a name");
    }
    (void)receiving->deleteGame(kImported);
    check(digestOf(inputPath) == before, "the source file is never written");
    return 0;
}

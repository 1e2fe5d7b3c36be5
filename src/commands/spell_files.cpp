#include "commands/spell_files.h"

#include "richtext/codepages.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "store/quoting.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>

namespace quorv
{

namespace
{

// Far above what a description of 65000 characters comes from, even written by
// a word processor with its styles: a larger file is refused before it is read.
constexpr qint64 kLargestFile = 16 * 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;

QString plainText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text.clear();
        codepage::decode(codepage::Ansi, bytes, text);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Paragraphs as the rich-text box takes them from typed text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A text file's last line end closes its last line, as every editor writes
    // it: it starts no empty paragraph. A second one is an empty line kept.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('\v'), QChar::LineSeparator);
    text.remove(QChar(0));
    return text;
}

} // namespace

bool isSpellFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("rtf") || suffix == QLatin1String("txt");
}

SpellFile readSpellFile(const QString &path)
{
    const QFileInfo info(path);
    SpellFile spell;
    spell.name = info.completeBaseName().left(kSpellNameLimit);
    if (!spell.name.isEmpty() && spell.name.back().isHighSurrogate())
        spell.name.chop(1);
    auto refuse = [&](const QString &why) {
        spell.description.clear();
        spell.refusal = QStringLiteral("%1 : %2").arg(quotedPath(info.fileName()), why);
        return spell;
    };
    if (hasControlCharacters(info.fileName()))
        return refuse(QStringLiteral("son nom contient des caractères de contrôle"));
    if (!info.exists())
        return refuse(QStringLiteral("il n'existe pas"));
    if (!info.isFile())
        return refuse(QStringLiteral("ce n'est pas un fichier"));
    if (info.size() > kLargestFile)
        return refuse(QStringLiteral("il est trop long (65000 caractères au plus)"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("il ne peut pas être lu (%1)").arg(file.errorString()));
    // Read as far as it goes, never past the largest file: one read of the largest
    // size would take that much memory for every small file dropped.
    QByteArray bytes;
    while (bytes.size() <= kLargestFile) {
        const QByteArray chunk = file.read(std::min<qint64>(kChunk, kLargestFile + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("il ne peut pas être lu (%1)").arg(file.errorString()));
    if (bytes.size() > kLargestFile)
        return refuse(QStringLiteral("il est trop long (65000 caractères au plus)"));

    // The editor's own box: Arial 10 for text without a font of its own.
    QTextDocument doc;
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(10);
    doc.setDefaultFont(base);
    const bool rtf = info.suffix().toLower() == QLatin1String("rtf");
    if (rtf) {
        if (!RtfReader::looksLikeRtf(bytes))
            return refuse(QStringLiteral("ce n'est pas un document RTF"));
        RtfReader::read(bytes, &doc);
    } else {
        doc.setPlainText(plainText(bytes));
    }
    spell.description = QString::fromLatin1(RtfWriter::write(&doc));
    if (spell.description.size() > kDescriptionLimit)
        return refuse(QStringLiteral("il est trop long (65000 caractères au plus)"));
    return spell;
}

} // namespace quorv

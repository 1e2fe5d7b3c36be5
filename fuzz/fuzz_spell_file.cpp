// libFuzzer target for the spell files dropped on a game's spells: any bytes,
// written to a file named .txt and then .rtf and read as the drop reads them.
// An input that starts with the byte 0xFF names the file itself: the next byte is
// the length of the name's UTF-8 bytes, which follow; the rest is the file.
// Besides crashes, hangs and leaks it checks the reader's promises:
// - a refusal names the file and gives a reason, and comes with no description;
//   a name with control characters and an .rtf file that is no RTF are refused;
// - a description is RTF the codec reads back and writes again to the same bytes,
//   within the description limit, and a plain UTF-8 text comes back as it was;
// - the name is the file's, cut to the name limit without splitting a character.
#include "commands/spell_files.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "store/quoting.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

QCoreApplication *app = nullptr;
QString folder;

[[noreturn]] void broken(const char *what, const QString &path, const QString &seen)
{
    std::fprintf(stderr, "broken promise: %s\nfile: %s\nseen: %s\n", what,
                 path.toUtf8().toPercentEncoding("/. ").constData(),
                 seen.left(2000).toUtf8().constData());
    std::abort();
}

// The file's name from the fuzzer's bytes: what a file system takes (no "/" nor
// NUL, at most 255 bytes with its extension).
QString nameFrom(QByteArrayView bytes)
{
    QString name = QString::fromUtf8(bytes);
    name.remove(QLatin1Char('/'));
    name.remove(QChar(0));
    while (name.toUtf8().size() > 250)
        name.chop(1);
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    return name;
}

// The text of a .txt file when it is plain UTF-8 text: printable characters and
// line feeds only, none that a rich-text box keeps otherwise. Null otherwise.
QString plainUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return {};
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || u == 0x7f || (u >= 0x80 && u < 0xa0) ||
            u == 0xfeff || u == 0x2028 || u == 0x2029 || u == 0xfffe || u == 0xffff ||
            u == 0xfffc || c.category() == QChar::Other_Format ||
            c.category() == QChar::Other_NotAssigned || c.category() == QChar::Other_PrivateUse)
            return {};
    }
    return text;
}

QString blocksOf(const QTextDocument &doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join(QLatin1Char('\n'));
}

void readAs(const QString &name, const char *suffix, QByteArrayView content)
{
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') +
                         QLatin1StringView(suffix);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return; // a name this file system refuses
        file.write(content.data(), content.size());
    }
    if (!quorv::isSpellFile(path))
        broken("a .txt or .rtf file is a spell file", path, {});
    const quorv::SpellFile spell = quorv::readSpellFile(path);
    QFile::remove(path);

    const QString baseName = QFileInfo(path).completeBaseName();
    if (spell.name.size() > quorv::kSpellNameLimit || !spell.name.isValidUtf16() ||
        !baseName.startsWith(spell.name) ||
        spell.name.size() < std::min<qsizetype>(baseName.size(), quorv::kSpellNameLimit - 1))
        broken("the name is the file's, cut to the limit", path, spell.name);

    const bool rtf = QLatin1StringView(suffix) == QLatin1StringView("rtf");
    const bool mustRefuse = quorv::hasControlCharacters(QFileInfo(path).fileName()) ||
                            (rtf && !quorv::RtfReader::looksLikeRtf(content));
    if (!spell.refusal.isEmpty()) {
        const QString head = quorv::quotedPath(QFileInfo(path).fileName()) + QStringLiteral(" : ");
        if (!spell.description.isEmpty())
            broken("a refused file has no description", path, spell.description);
        if (!spell.refusal.startsWith(head) || spell.refusal.size() == head.size())
            broken("a refusal names the file and says why", path, spell.refusal);
        return;
    }
    if (mustRefuse)
        broken("a name with control characters, or an .rtf that is no RTF, is refused", path,
               spell.description);
    if (quorv::hasControlCharacters(spell.name))
        broken("a spell taken has a name without control characters", path, spell.name);
    if (spell.description.isEmpty() || spell.description.size() > quorv::kDescriptionLimit)
        broken("a description within the limit", path, QString::number(spell.description.size()));

    const QByteArray written = spell.description.toLatin1();
    if (QString::fromLatin1(written) != spell.description ||
        !quorv::RtfReader::looksLikeRtf(written))
        broken("a description is RTF", path, spell.description);
    QTextDocument doc;
    quorv::RtfReader::read(written, &doc);
    if (quorv::RtfWriter::write(&doc) != written)
        broken("a description reads back and writes again the same", path, spell.description);
    if (!rtf) {
        const QString text = plainUtf8(content);
        if (!text.isNull() && blocksOf(doc) != text)
            broken("a plain UTF-8 text comes back as it was", path, blocksOf(doc));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    app = new QCoreApplication(*argc, *argv);
    folder = QStringLiteral("/tmp/fuzz-spell-file-%1").arg(::getpid());
    QDir().mkpath(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    QString name = QStringLiteral("Boule de feu");
    if (input.size() >= 2 && std::uint8_t(input[0]) == 0xff) {
        const qsizetype length = std::min<qsizetype>(std::uint8_t(input[1]), input.size() - 2);
        name = nameFrom(input.sliced(2, length));
        input = input.sliced(2 + length);
    }
    readAs(name, "txt", input);
    readAs(name, "rtf", input);
    return 0;
}

// libFuzzer target for the RTF reader and writer. Besides crashes, hangs and
// leaks it checks the codec's promises: what the writer gives back for any
// input reads and writes again to the same bytes, and the text alone that a
// reading gives is the text of the document that the same reading fills.
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
QCoreApplication *app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The codec needs no windows: a core application carries QTextDocument.
    app = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    quorv::RtfReader::read(input, &doc);
    QString blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks += b.text() + u'\n';
    if (quorv::RtfReader::plainText(input) != blocks) {
        std::fprintf(stderr, "plain text differs from the document's:\n%s\n---\n%s\n",
                     qPrintable(quorv::RtfReader::plainText(input)), qPrintable(blocks));
        std::abort();
    }
    const QByteArray written = quorv::RtfWriter::write(&doc);
    QTextDocument again;
    quorv::RtfReader::read(written, &again);
    const QByteArray rewritten = quorv::RtfWriter::write(&again);
    if (rewritten != written || again.toRawText() != doc.toRawText()) {
        std::fprintf(stderr, "round trip differs:\n%s\n---\n%s\n", written.constData(),
                     rewritten.constData());
        std::abort();
    }
    return 0;
}

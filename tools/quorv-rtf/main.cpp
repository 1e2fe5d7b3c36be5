// quorv-rtf: reads an RTF file as QUORV does and prints its plain text, its
// HTML rendering, or the RTF that QUORV writes back for it.
#include "richtext/rtf_plain_text_sink.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextDocument>

#include <cstdio>

namespace
{

constexpr int BadUsageOrInput = 2;

int usage()
{
    std::fputs("Usage : quorv-rtf text|html|rtf FICHIER\n"
               "  text  affiche le texte brut (UTF-8, un saut de ligne par paragraphe)\n"
               "  html  affiche le document en HTML\n"
               "  rtf   relit le document et l'écrit en RTF comme QUORV\n"
               "  FICHIER vaut « - » pour lire l'entrée standard.\n",
               stderr);
    return BadUsageOrInput;
}

} // namespace

int main(int argc, char **argv)
{
    // The codec needs no display: a core application carries QTextDocument.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return usage();
    const QString mode = args.at(1);
    if (mode != u"text" && mode != u"html" && mode != u"rtf")
        return usage();

    const QString path = args.at(2);
    QFile file;
    const bool opened = path == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                     : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        std::fprintf(stderr, "quorv-rtf : impossible de lire « %s » : %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return BadUsageOrInput;
    }
    const QByteArray rtf = file.readAll();

    QByteArray out;
    if (mode == u"text") {
        // The text needs no document: what the reader gives goes straight out.
        quorv::RtfPlainTextSink text(QStringLiteral("\n"), u'\n');
        quorv::RtfReader::read(rtf, text);
        out = text.result().toUtf8();
    } else {
        QTextDocument doc;
        quorv::RtfReader::read(rtf, &doc);
        out = mode == u"html" ? doc.toHtml().toUtf8() : quorv::RtfWriter::write(&doc);
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

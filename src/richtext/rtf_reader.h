#pragma once

#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace quorv
{

class RtfSink;

// Reads RTF as the Windows RichEdit control does, in one pass, and gives what
// it reads to a sink (RtfDocumentSink fills a QTextDocument). It also reads
// documents into whose body whole other documents have been spliced (a second
// font table and colour table in the middle): the newest definition of a
// font number and the newest colour table serve the text after them. Any
// byte sequence reads without failing; broken input gives the text that can
// be recovered.
class RtfReader
{
public:
    // Deeper groups than this are read as if their braces were not there.
    static constexpr int MaxDepth = 512;

    static void read(QByteArrayView rtf, RtfSink &sink);
    // Replaces the whole content of doc. The undo history of doc is cleared.
    static void read(QByteArrayView rtf, QTextDocument *doc);
    // The text alone: each paragraph followed by "\n", a soft break U+2028.
    static QString plainText(QByteArrayView rtf);

    // Whether the bytes start like an RTF document ("{\rtf" after white space).
    static bool looksLikeRtf(QByteArrayView bytes);
};

} // namespace quorv

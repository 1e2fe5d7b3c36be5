#pragma once

#include <QByteArrayView>
#include <QStringList>

class QTextDocument;

namespace quorv
{

// Reads RTF as the Windows RichEdit control does into a QTextDocument, in one
// pass. It also reads documents into whose body whole other documents have
// been spliced (a second font table and colour table in the middle): the
// newest definition of a font number and the newest colour table serve the
// text after them. Any byte sequence reads without failing; broken input
// gives the text that can be recovered.
class RtfReader
{
public:
    // Deeper groups than this are read as if their braces were not there.
    static constexpr int MaxDepth = 512;

    // Replaces the whole content of doc. The undo history of doc is cleared.
    static void read(QByteArrayView rtf, QTextDocument *doc);

    // As read(), and appends to trace one readable line per thing the reader
    // did (font and colour definitions, text runs with their format,
    // paragraph ends, skipped groups). For tests and diagnostics.
    static void read(QByteArrayView rtf, QTextDocument *doc, QStringList *trace);

    // Whether the bytes start like an RTF document ("{\rtf" after white space).
    static bool looksLikeRtf(QByteArrayView bytes);
};

} // namespace quorv

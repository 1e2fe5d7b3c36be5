#pragma once

#include <QByteArray>

class QTextDocument;

namespace quorv
{

// Writes a QTextDocument as the Windows RichEdit control writes RTF: one
// header line with the font table, a colour table line when colours are
// used, then "\viewkind4\uc1\pard" and one "\par" CR LF per paragraph, with
// character formatting written as changes and 7-bit output only. Reading
// the result back and writing it again gives the same bytes.
class RtfWriter
{
public:
    static QByteArray write(const QTextDocument *doc);
};

} // namespace quorv

#include "richtext/rtf_bytes.h"

#include "richtext/codepages.h"
#include "richtext/rtf_escape.h"
#include "richtext/rtf_reader.h"

#include <algorithm>

namespace quorv
{

QByteArray toRtfBytes(QStringView rtf)
{
    QByteArray out;
    out.reserve(rtf.size());
    for (const QChar qc : rtf) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            out.append(char(c));
        } else if (const unsigned char b = codepage::toAnsi(c)) {
            out.append(char(b));
        } else {
            char escaped[rtf::kRoomPerUnit];
            // putUnicode returns the end of what it wrote, so the length appended is that end
            // minus the buffer start.
            out.append(escaped, rtf::putUnicode(escaped, c) - escaped);
        }
    }
    return out;
}

QString plainTextOfStoredRtf(QByteArrayView utf8)
{
    // RTF as RichEdit and QUORV write it is ASCII: its UTF-8 is its bytes already.
    const auto ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Input that is all ASCII goes to the reader as it is, with no UTF-8 decode and re-encode.
    if (ascii)
        return RtfReader::plainText(utf8);
    return RtfReader::plainText(toRtfBytes(QString::fromUtf8(utf8)));
}

} // namespace quorv

#include "richtext/rtf_bytes.h"

#include "richtext/codepages.h"
#include "richtext/rtf_escape.h"
#include "richtext/rtf_reader.h"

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
            out.append(escaped, rtf::putUnicode(escaped, c) - escaped);
        }
    }
    return out;
}

QString plainTextOfRtf(QStringView rtf)
{
    return RtfReader::plainText(toRtfBytes(rtf));
}

} // namespace quorv

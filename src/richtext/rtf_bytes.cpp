#include "richtext/rtf_bytes.h"

#include "richtext/codepages.h"
#include "richtext/rtf_reader.h"

#include <cstdint>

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
            out.append("\\u").append(QByteArray::number(int(static_cast<std::int16_t>(c))));
            out.append('?');
        }
    }
    return out;
}

QString plainTextOfRtf(QStringView rtf)
{
    return RtfReader::plainText(toRtfBytes(rtf));
}

} // namespace quorv

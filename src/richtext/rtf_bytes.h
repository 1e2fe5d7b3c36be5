#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace quorv
{

// The bytes the RTF reader takes for an RTF document held as text (a stored
// description, or a sheet spliced from several): characters outside ASCII
// become cp1252 bytes, or \uN? escapes where cp1252 has no byte for them.
QByteArray toRtfBytes(QStringView rtf);

// The text of a stored description (an RTF document as the catalogue keeps it, in
// UTF-8), without its formatting: what the catalogue's search index is made of
// (Catalogue::setDescriptionText).
QString plainTextOfStoredRtf(QByteArrayView utf8);

} // namespace quorv

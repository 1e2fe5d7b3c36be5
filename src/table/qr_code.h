#pragma once

#include <QImage>
#include <QString>

namespace quorv::table
{

// The QR code of a text (an address), one pixel a module, with the quiet zone of
// four modules around it; a null image when the text is too long for a code.
QImage qrCode(const QString &text);

} // namespace quorv::table

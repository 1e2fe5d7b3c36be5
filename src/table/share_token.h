#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quorv::table
{

// The secret part of a share's address: 192 bits from the system's random source,
// written in base64url (32 characters, safe in a path).
QByteArray newShareToken();

// Whether two tokens are the same, in a time that does not depend on where they
// differ (only on their lengths, which tell nothing: every token has the same).
bool sameToken(QByteArrayView a, QByteArrayView b);

} // namespace quorv::table

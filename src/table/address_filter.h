#pragma once

#include <QHostAddress>

namespace quorv::table
{

// Whether a client at this address is on the local network: this computer
// (loopback), a private range (10/8, 172.16/12, 192.168/16, IPv6 unique local
// fc00::/7) or a link (169.254/16, fe80::/10). An IPv4 address written as IPv6
// (::ffff:a.b.c.d) is judged as the IPv4 address it carries. Anything else,
// and an address that names no one (0.0.0.0, ::), is not.
bool isLocalNetwork(const QHostAddress &address);

} // namespace quorv::table

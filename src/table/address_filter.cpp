/*
 * Decides whether an address is local. IPv4 is tested against fixed prefixes, and IPv6 by its
 * leading bytes after any IPv4 carried inside it is unwrapped.
 */
#include "table/address_filter.h"

namespace quorv::table
{

namespace
{

bool isLocalIPv4(quint32 a)
{
    auto in = [a](quint32 network, int bits) {
        const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
        return (a & mask) == network;
    };
    return in(0x7f000000, 8)      // 127.0.0.0/8, loopback
           || in(0x0a000000, 8)   // 10.0.0.0/8
           || in(0xac100000, 12)  // 172.16.0.0/12
           || in(0xc0a80000, 16)  // 192.168.0.0/16
           || in(0xa9fe0000, 16); // 169.254.0.0/16, link-local
}

} // namespace

bool isLocalNetwork(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isLocalIPv4(address.toIPv4Address());
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    bool mapped = true; // ::ffff:a.b.c.d
    for (int i = 0; i < 10; ++i)
        mapped = mapped && v6[i] == 0;
    // The address is mapped only when the first ten bytes are zero and the next two are 0xff. The
    // last four bytes then form the IPv4 address, high byte first.
    if (mapped && v6[10] == 0xff && v6[11] == 0xff)
        return isLocalIPv4(quint32(v6[12]) << 24 | quint32(v6[13]) << 16 | quint32(v6[14]) << 8 |
                           quint32(v6[15]));
    bool loopback = v6[15] == 1; // ::1
    for (int i = 0; i < 15; ++i)
        loopback = loopback && v6[i] == 0;
    return loopback                                      // ::1
           || (v6[0] & 0xfe) == 0xfc                     // fc00::/7, unique local
           || (v6[0] == 0xfe && (v6[1] & 0xc0) == 0x80); // fe80::/10, link-local
}

} // namespace quorv::table

/*
 * Checks two helpers: which host addresses count as the local network, and how share tokens are
 * made and compared. Each *_data slot builds a table, and QTest runs the matching test slot once
 * per row, fetching that row's columns by name.
 */
#include "table/address_filter.h"
#include "table/share_token.h"

#include <QSet>
#include <QTest>

using quorv::table::isLocalNetwork;

class TstAddressFilter : public QObject
{
    Q_OBJECT
private slots:
    void localNetwork_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("local");
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << true;
        QTest::newRow("IPv4 loopback, elsewhere in 127/8") << "127.45.6.7" << true;
        QTest::newRow("10/8") << "10.20.30.40" << true;
        QTest::newRow("172.16/12, its start") << "172.16.0.1" << true;
        QTest::newRow("172.16/12, its end") << "172.31.255.254" << true;
        QTest::newRow("172.15 is before 172.16/12") << "172.15.255.255" << false;
        QTest::newRow("172.32 is after 172.16/12") << "172.32.0.1" << false;
        QTest::newRow("192.168/16") << "192.168.1.20" << true;
        QTest::newRow("192.169 is public") << "192.169.1.20" << false;
        QTest::newRow("IPv4 link-local") << "169.254.10.3" << true;
        QTest::newRow("public IPv4") << "8.8.8.8" << false;
        QTest::newRow("shared address space (carrier NAT) is not local") << "100.64.0.1" << false;
        QTest::newRow("unspecified IPv4") << "0.0.0.0" << false;
        QTest::newRow("broadcast") << "255.255.255.255" << false;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("unspecified IPv6") << "::" << false;
        QTest::newRow("IPv6 link-local") << "fe80::1c2:3ff:fe4:5" << true;
        QTest::newRow("IPv6 link-local, end of fe80::/10") << "febf::1" << true;
        QTest::newRow("fec0:: is beyond fe80::/10") << "fec0::1" << false;
        QTest::newRow("IPv6 unique local fd00::/8") << "fd12:3456:789a::1" << true;
        QTest::newRow("IPv6 unique local fc00::/8") << "fc00::5" << true;
        QTest::newRow("public IPv6") << "2001:4860:4860::8888" << false;
        QTest::newRow("IPv6 multicast") << "ff02::1" << false;
        QTest::newRow("v4-mapped private") << "::ffff:192.168.0.7" << true;
        QTest::newRow("v4-mapped loopback") << "::ffff:127.0.0.1" << true;
        QTest::newRow("v4-mapped public") << "::ffff:8.8.8.8" << false;
        QTest::newRow("v4-compatible form is not v4-mapped") << "::192.168.0.7" << false;
        QTest::newRow("NAT64 of a private IPv4 is public") << "64:ff9b::c0a8:0007" << false;
    }
    void localNetwork()
    {
        QFETCH(QString, address);
        QFETCH(bool, local);
        const QHostAddress host(address);
        // A mistyped row would parse to a null address, and a null address is never local. A row
        // expecting false could then pass without testing anything, so this check fails and names
        // the address instead.
        QVERIFY2(!host.isNull(), qPrintable(address));
        QCOMPARE(isLocalNetwork(host), local);
    }

    void noAddressIsLocal() { QVERIFY(!isLocalNetwork(QHostAddress())); }

    void tokensAreLongDistinctAndPathSafe()
    {
        QSet<QByteArray> seen;
        // A thousand tokens must all pass the checks and all differ. The set keeps one entry per
        // distinct value, so any repeat leaves it below 1000.
        for (int i = 0; i < 1000; ++i) {
            const QByteArray token = quorv::table::newShareToken();
            QCOMPARE(token.size(), 32); // 192 bits in base64url
            // Each character must be a letter, a digit, '-' or '_', so the token can sit in a URL
            // path unescaped. The cast to unsigned char keeps std::isalnum defined for bytes above
            // 127, which are negative as plain char.
            for (const char c : token)
                QVERIFY2(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_',
                         token.constData());
            seen.insert(token);
        }
        QCOMPARE(seen.size(), 1000);
    }

    void sameToken_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << QByteArray("abcDEF-_") << QByteArray("abcDEF-_") << true;
        QTest::newRow("last character differs")
            << QByteArray("abcDEF-_") << QByteArray("abcDEF-a") << false;
        QTest::newRow("first character differs")
            << QByteArray("abcDEF-_") << QByteArray("xbcDEF-_") << false;
        QTest::newRow("a prefix is not the token")
            << QByteArray("abcDEF-_") << QByteArray("abcDEF") << false;
        QTest::newRow("empty is not a token") << QByteArray("abcDEF-_") << QByteArray() << false;
        QTest::newRow("case counts") << QByteArray("abcdef") << QByteArray("ABCDEF") << false;
    }
    void sameToken()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, same);
        QCOMPARE(quorv::table::sameToken(a, b), same);
        // Each pair is compared in both orders. A comparison that only reads as far as the shorter
        // argument would then fail the prefix and empty rows, whichever side they are on.
        QCOMPARE(quorv::table::sameToken(b, a), same);
    }
};

QTEST_GUILESS_MAIN(TstAddressFilter)
#include "tst_address_filter.moc"

// libFuzzer target for catalogue addresses (postgresql://user@host:port/database),
// typed in the catalogue choice or kept in the settings: any text, read and shown
// without connecting anywhere. Besides crashes it checks the promises the store
// makes about them:
// - an address that reads holds no password, no parameters, no control character
//   and a database, and is shown as it reads;
// - an address that does not read is refused with a reason, by the parser and by
//   Catalogue::open alike (which then connects to nothing), and the message names
//   it as shownLocation does;
// - what shownLocation shows of an address that does not read depends on nothing
//   written before the last "@" (a user and perhaps a password) nor after "?" or "#"
//   (parameters, a password among them): those characters changed, it is the same;
// - nothing shown holds a control character.
#include "store/catalogue.h"
#include "store/quoting.h"
#include "store/server/server.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

QCoreApplication *app = nullptr;

[[noreturn]] void broken(const char *what, const QString &text, const QString &seen)
{
    std::fprintf(stderr, "broken promise: %s\naddress: %s\nseen: %s\n", what,
                 text.toUtf8().toPercentEncoding(":/@[]?#%").constData(),
                 seen.toUtf8().toPercentEncoding(":/@[]?#%' ").constData());
    std::abort();
}

bool hasControl(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

qsizetype schemeLength(const QString &text)
{
    for (const char *scheme : {"postgresql://", "postgres://"})
        if (text.startsWith(QLatin1StringView(scheme), Qt::CaseInsensitive))
            return qsizetype(qstrlen(scheme));
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    app = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype scheme = schemeLength(text);
    const quorv::Result<quorv::server::Address> address = quorv::server::parseAddress(text);
    if (!quorv::Catalogue::isServerLocation(text)) {
        // A file's path: never read as an address.
        if (scheme >= 0 || address)
            broken("only postgresql:// and postgres:// name a server", text, {});
        return 0;
    }
    if (scheme < 0)
        broken("a server location starts with a known scheme", text, {});

    // Where a secret may be: before the last "@" of what precedes the first "?"
    // or "#", and all that follows that "?" or "#".
    const qsizetype end = [&] {
        const qsizetype q = text.indexOf(QLatin1Char('?'), scheme);
        const qsizetype h = text.indexOf(QLatin1Char('#'), scheme);
        return q < 0 ? (h < 0 ? text.size() : h) : (h < 0 ? q : std::min(q, h));
    }();
    const qsizetype at = QStringView(text).left(end).lastIndexOf(QLatin1Char('@'));
    const QStringView userPart =
        at > scheme ? QStringView(text).mid(scheme, at - scheme) : QStringView();
    const QString shown = quorv::Catalogue::shownLocation(text);
    if (hasControl(shown))
        broken("what is shown holds no control character", text, shown);

    if (address) {
        if (end != text.size())
            broken("an address with parameters does not read", text, shown);
        if (userPart.contains(QLatin1Char(':')))
            broken("an address with a password does not read", text, shown);
        if (hasControl(address->user) || hasControl(address->host) ||
            hasControl(address->database))
            broken("an address that reads holds no control character", text, shown);
        if (address->database.isEmpty())
            broken("an address that reads names its database", text, shown);
        if (address->port < 0 || address->port > 65535)
            broken("a port is a port", text, QString::number(address->port));
        if (shown != address->display())
            broken("an address that reads is shown as it reads", text, shown);
        return 0; // opening it would connect
    }

    const QString reason = address.message();
    if (reason.isEmpty() || hasControl(reason))
        broken("a refusal gives its reason", text, reason);
    // The same secrets with other characters, and a "?" at the end, which keeps the
    // address from reading: shown as it is, it is shown the same.
    QString other = text;
    for (qsizetype i = scheme; i < at; ++i)
        other[i] = QLatin1Char('x');
    for (qsizetype i = end + 1; i < other.size(); ++i)
        other[i] = QLatin1Char('x');
    other += QLatin1Char('?');
    const QString shownOther = quorv::Catalogue::shownLocation(other);
    if (shownOther != shown)
        broken("nothing shown comes from before the last @ nor after ? or #", text,
               shown + QStringLiteral(" / ") + shownOther);
    // A long secret never appears in the reason either.
    for (const QStringView secret : {userPart, QStringView(text).mid(std::min(end + 1, text.size()))})
        if (secret.size() >= 8 && reason.contains(secret))
            broken("the reason never repeats a secret", text, reason);

    // The store refuses it the same way, before any connection.
    quorv::Catalogue catalogue;
    const quorv::Result<void> opened = catalogue.open(text);
    if (opened || catalogue.isOpen())
        broken("an address that does not read opens nothing", text, {});
    const QString expected = QStringLiteral("Impossible d'ouvrir le catalogue %1 : %2.")
                                 .arg(quorv::quotedPath(shown), reason);
    if (opened.message() != expected)
        broken("the store names the address as shownLocation shows it", text, opened.message());
    if (catalogue.path() != shown)
        broken("the catalogue's path is the address as shown", text, catalogue.path());
    return 0;
}

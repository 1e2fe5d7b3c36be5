/*
 * Serves shares over HTTP and keeps their open pages up to date. GuardedTcpServer filters and
 * limits connections before the HTTP layer sees them, and gives each socket an idle timer.
 * TableHttpServer passes each request to TableEngine::answer() and then restarts that timer.
 * TableEngine opens the catalogue read-only and builds each share's page and contents once per
 * version. It batches catalogue changes into a delayed refresh that follows renames, rereads every
 * share and pushes the new version to the share's event streams.
 */
#include "table/table_engine.h"

#include "store/catalogue.h"
#include "store/catalogue_watch.h"
#include "table/address_filter.h"
#include "table/share_token.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

namespace quorv::table
{

namespace
{

using Status = QHttpServerResponder::StatusCode;

// The headers of every answer: nothing kept, nothing guessed, nothing framed.
void writeCommonHeaders(QHttpServerResponder &responder, const QByteArray &policy)
{
    responder.writeHeader("Cache-Control", "no-store");
    // The same policy covers error answers, not only the page.
    responder.writeHeader("Content-Security-Policy", policy);
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("X-Frame-Options", "DENY");
}

void answerWith(QHttpServerResponder &responder, const QByteArray &policy, Status status,
                const QByteArray &type, const QByteArray &body, bool head)
{
    responder.writeStatusLine(status);
    writeCommonHeaders(responder, policy);
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // For HEAD, Content-Length still gives the full body size, while no body bytes are sent.
    responder.writeBody(head ? QByteArray() : body);
}

// The parts of a share's path: /t/TOKEN, /t/TOKEN/ or /t/TOKEN/WHAT.
struct SharePath {
    QByteArray token;
    QByteArray what;
};

std::optional<SharePath> sharePath(const QByteArray &path)
{
    if (path.size() > 256 || !path.startsWith("/t/"))
        return std::nullopt;
    // "/t/abc/events" splits into abc and events. "/t/abc/" gives an empty second part, which
    // serves the page. "/t/abc/x/y" has three parts and is refused.
    const QList<QByteArray> parts = path.mid(3).split('/');
    // An empty token, as in "/t/" or "/t//x", is refused.
    if (parts.size() > 2 || parts.front().isEmpty())
        return std::nullopt;
    return SharePath{parts.front(), parts.size() == 2 ? parts[1] : QByteArray()};
}

} // namespace

GuardedTcpServer::GuardedTcpServer(const ServingLimits &limits, const NetworkRule &network,
                                   QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_network(network)
{
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    // A descriptor that cannot be adopted is dropped without being counted.
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QHostAddress client = socket->peerAddress();
    // Refused sockets never enter the counts, so the destroyed handler below exists only for
    // counted ones.
    if (!m_network.admits(client) || m_open >= m_limits.connections ||
        m_perClient.value(client) >= m_limits.connectionsPerClient) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_open;
    ++m_perClient[client];
    m_clients.insert(socket, client);
    // Each counted socket gives its place back when the object is destroyed. A client's entry
    // disappears at zero, so the map holds only clients with open connections.
    connect(socket, &QObject::destroyed, this, [this, socket, client] {
        --m_open;
        if (--m_perClient[client] <= 0)
            m_perClient.remove(client);
        m_clients.remove(socket);
    });
    // Connected before the HTTP server's own reading: a client that sends more than
    // any page asks for is cut off before the server parses it.
    auto received = std::make_shared<qint64>(0);
    // The count adds up over the whole connection, across every request it carries, so one
    // connection brings at most bytesPerConnection bytes in all.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
        *received += socket->bytesAvailable();
        if (*received > m_limits.bytesPerConnection)
            socket->abort();
    });
    // Started again by answers only, not by what arrives: a client that sends its
    // request a byte at a time holds the connection no longer than one that sends
    // nothing.
    auto *idle = new QTimer(socket);
    // The name lets answered() and streaming() find this timer among the socket's children.
    idle->setObjectName(QStringLiteral("quorvIdle"));
    idle->setSingleShot(true);
    idle->setInterval(m_limits.idle);
    connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
    idle->start();
    addPendingConnection(socket);
}

void GuardedTcpServer::answered(QTcpSocket *socket)
{
    // Restarting the timer after each answer makes the idle limit count from the last response.
    if (auto *idle =
            socket->findChild<QTimer *>(QStringLiteral("quorvIdle"), Qt::FindDirectChildrenOnly))
        idle->start();
}

void GuardedTcpServer::streaming(QTcpSocket *socket)
{
    // An event stream must stay open, so its socket loses the idle timer. When no timer is found,
    // deleting the null pointer does nothing.
    delete socket->findChild<QTimer *>(QStringLiteral("quorvIdle"), Qt::FindDirectChildrenOnly);
}

void GuardedTcpServer::closeRefused()
{
    // Reapplies the network rule to every open connection, for when the rule has just narrowed.
    const QList<QTcpSocket *> sockets = m_clients.keys();
    for (QTcpSocket *socket : sockets)
        if (!m_network.admits(m_clients.value(socket)))
            socket->abort();
}

bool TableHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    {
        // The responder lives only in this block, so it is gone before answered() restarts the
        // idle timer.
        QHttpServerResponder responder = makeResponder(request, socket);
        m_engine.answer(request, socket, responder);
    }
    m_engine.answered(socket);
    // Returning true tells the HTTP server that the request was handled.
    return true;
}

void TableHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    socket->abort();
}

TableEngine::TableEngine(Settings settings) : m_settings(std::move(settings))
{
    // Changes come in bursts (a game renamed is many rows): one reading for them all.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(100);
    connect(&m_refresh, &QTimer::timeout, this, &TableEngine::refresh);
    m_heartbeat.setInterval(m_settings.limits.heartbeat);
    m_heartbeat.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_heartbeat, &QTimer::timeout, this, &TableEngine::heartbeat);
}

TableEngine::~TableEngine()
{
    // The watch was built over the catalogue, so it goes first. The HTTP server is then released
    // before the TCP server it was bound to.
    m_watch.reset();
    m_http.reset();
    delete m_tcp;
}

void TableEngine::start()
{
    m_catalogue = std::make_unique<Catalogue>();
    // On failure the engine stops before any watch or server exists.
    if (const Result<void> opened =
            m_catalogue->open(m_settings.catalogue, Catalogue::OpenMode::ReadOnly);
        !opened) {
        emit failed(opened.message());
        return;
    }
    m_watch = std::make_unique<CatalogueWatch>(*m_catalogue);
    connect(m_watch.get(), &CatalogueWatch::changed, this, &TableEngine::changed);
    m_watch->start();

    m_http = std::make_unique<TableHttpServer>(*this);
    m_tcp = new GuardedTcpServer(m_settings.limits, m_settings.network, this);
    // QHostAddress::Any listens on every interface, and GuardedTcpServer's network rule decides
    // who is served.
    if (!m_tcp->listen(QHostAddress::Any, m_settings.port)) {
        emit failed(QStringLiteral("Le port %1 ne peut pas servir la table : %2")
                        .arg(m_settings.port)
                        .arg(m_tcp->errorString()));
        return;
    }
    m_http->bind(m_tcp);
    m_heartbeat.start();
    // serverPort() reports the port actually bound, which differs from the setting when that is 0.
    emit serving(m_tcp->serverPort());
}

void TableEngine::addShare(int id, const ShareSubject &subject)
{
    if (!m_catalogue || !m_catalogue->isOpen()) {
        emit shareFailed(id, QStringLiteral("Le catalogue n’est pas ouvert."));
        return;
    }
    // The reader may change the subject's game to follow the character's record, so the subject
    // actually shown is what gets reported.
    Result<ShareContent> content = m_reader.read(*m_catalogue, subject);
    if (!content) {
        emit shareFailed(id, content.message());
        return;
    }
    Share share;
    // Each added share gets a fresh random token, and an existing entry with the same id is
    // replaced.
    share.token = newShareToken();
    share.content = std::move(*content);
    build(share);
    const QByteArray token = share.token;
    const ShareSubject shown = share.content.subject;
    const int spells = int(share.content.spells.size());
    m_shares[id] = std::move(share);
    emit shareAdded(id, token, shown, spells);
}

void TableEngine::removeShare(int id)
{
    const auto it = m_shares.find(id);
    if (it == m_shares.end())
        return;
    // Open event streams of the removed share are cut, and QPointer skips sockets already
    // destroyed.
    for (const QPointer<QTcpSocket> &socket : it->second.listeners)
        if (socket)
            socket->abort();
    m_shares.erase(it);
}

void TableEngine::setAnyNetwork(bool any)
{
    m_settings.network.anyNetwork = any;
    // Narrowing to the local network also closes connections already open from elsewhere. Widening
    // touches nothing.
    if (!any && m_tcp)
        m_tcp->closeRefused();
}

void TableEngine::build(Share &share)
{
    // Both texts are built once per version and then served as stored, not rebuilt per request.
    share.page = m_page.page(share.content, share.version);
    share.contents = SharePage::contents(share.content, share.version);
}

void TableEngine::changed(const QList<CatalogueChange> &changes)
{
    // Kept in order, for renames to be followed one after the other; past a
    // bound, the last one says that anything may have changed.
    for (const CatalogueChange &change : changes) {
        // Once 64 are kept, each later change overwrites the last slot, so the list never grows
        // past 64.
        if (m_pending.size() < 64)
            m_pending.append(change);
        else
            m_pending.last() = CatalogueChange{};
    }
    // The timer is not restarted while active, so the refresh comes 100 ms after the first change
    // of a burst, and later changes join it.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void TableEngine::refresh()
{
    const QList<CatalogueChange> changes = std::exchange(m_pending, {});
    for (auto &[id, share] : m_shares) {
        ShareSubject subject = share.content.subject;
        for (const CatalogueChange &change : changes) {
            // Renames are followed in the order they happened, and a failed follow keeps the
            // subject as it was.
            const Result<ShareSubject> followed = m_reader.follow(*m_catalogue, subject, change);
            if (followed)
                subject = *followed;
        }
        Result<ShareContent> content = m_reader.read(*m_catalogue, subject);
        // Unchanged content keeps its version and sends nothing, so clients hear only of real
        // changes.
        if (!content || *content == share.content)
            continue; // a catalogue that cannot be read now keeps the page as it was
        share.content = std::move(*content);
        // For example, version 3 becomes 4, both texts are rebuilt, and listeners receive "data:
        // 4" followed by a blank line, which is one server-sent event.
        ++share.version;
        build(share);
        tell(share, "data: " + QByteArray::number(share.version) + "\n\n");
        emit shareChanged(id, share.content.subject, int(share.content.spells.size()));
    }
}

void TableEngine::tell(Share &share, const QByteArray &event)
{
    // Closed or destroyed sockets are dropped here, so the list, and the eventsPerShare check
    // against its size, hold only live streams.
    share.listeners.removeIf([](const QPointer<QTcpSocket> &s) {
        return !s || s->state() != QAbstractSocket::ConnectedState;
    });
    for (const QPointer<QTcpSocket> &socket : std::as_const(share.listeners))
        socket->write(event);
}

void TableEngine::heartbeat()
{
    // A line starting with a colon is a comment in server-sent events: clients ignore it, while
    // the stream still carries bytes.
    for (auto &[id, share] : m_shares)
        tell(share, ": \n\n");
    // Buckets of clients that have been quiet for a while are full again anyway.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_buckets.removeIf([now](const auto &it) { return now - it.value().at > 60000; });
}

bool TableEngine::withinRate(const QHostAddress &client)
{
    const ServingLimits &limits = m_settings.limits;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto it = m_buckets.find(client);
    if (it == m_buckets.end()) {
        // A new client arriving when more than 4096 are tracked empties the table, which gives
        // every client a full bucket again.
        if (m_buckets.size() > 4096)
            m_buckets.clear();
        it = m_buckets.insert(client, {double(limits.requestsBurst), now});
    }
    Bucket &b = *it;
    // Tokens refill at requestsPerSecond, capped at requestsBurst. For example, with a burst of 10
    // and 2 per second, a bucket at 4 after 3 quiet seconds holds min(10, 4 + 6) = 10, and this
    // request leaves 9.
    b.tokens = std::min(double(limits.requestsBurst),
                        b.tokens + double(now - b.at) / 1000.0 * limits.requestsPerSecond);
    b.at = now;
    // Below one token the request is refused without spending anything, though the refill time is
    // still recorded.
    if (b.tokens < 1)
        return false;
    b.tokens -= 1;
    return true;
}

TableEngine::Share *TableEngine::shareOf(QByteArrayView token)
{
    Share *found = nullptr;
    // Every share's token is compared, each in constant time.
    for (auto &[id, share] : m_shares)
        if (sameToken(share.token, token))
            found = &share;
    // There is no early exit: every share is compared whichever one matches, and if two matched,
    // the last would win.
    return found;
}

void TableEngine::answer(const QHttpServerRequest &request, QTcpSocket *socket,
                         QHttpServerResponder &responder)
{
    const QByteArray &policy = m_page.securityPolicy();
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    // The rate is checked before anything else, so bad methods and unknown paths also spend
    // tokens.
    if (!withinRate(socket->peerAddress())) {
        answerWith(responder, policy, Status::TooManyRequests, "text/plain; charset=utf-8",
                   "Trop de demandes.", head);
        // After a refusal, the connection closes once the answer has been written out.
        socket->disconnectFromHost();
        return;
    }
    // Only GET and HEAD are served; any other method gets a 405 with an empty body, and the
    // connection is closed.
    if (request.method() != QHttpServerRequest::Method::Get && !head) {
        responder.writeStatusLine(Status::MethodNotAllowed);
        writeCommonHeaders(responder, policy);
        responder.writeHeader("Allow", "GET, HEAD");
        responder.writeHeader("Content-Length", "0");
        responder.writeBody(QByteArray());
        socket->disconnectFromHost();
        return;
    }
    const std::optional<SharePath> path =
        sharePath(request.url().path(QUrl::FullyEncoded).toLatin1());
    Share *share = path ? shareOf(path->token) : nullptr;
    // A malformed path and an unknown token get the same 404.
    if (!share) {
        answerWith(responder, policy, Status::NotFound, "text/plain; charset=utf-8", "Introuvable.",
                   head);
        return;
    }
    if (path->what.isEmpty()) {
        answerWith(responder, policy, Status::Ok, "text/html; charset=utf-8", share->page, head);
    } else if (path->what == "contents") {
        answerWith(responder, policy, Status::Ok, "text/html; charset=utf-8", share->contents,
                   head);
    } else if (path->what == "events" && !head &&
               share->listeners.size() < m_settings.limits.eventsPerShare) {
        // A HEAD request for events, or a share that already has eventsPerShare streams, falls
        // through to the 404 below. The stream has no Content-Length, and the retry field asks the
        // browser to reconnect 1.5 s after a drop.
        responder.writeStatusLine(Status::Ok);
        writeCommonHeaders(responder, policy);
        responder.writeHeader("Content-Type", "text/event-stream; charset=utf-8");
        // The page learns the version it should show at once: a change made while
        // it was away brings the new contents as soon as it is back.
        responder.writeBody("retry: 1500\ndata: " + QByteArray::number(share->version) + "\n\n");
        // The idle timer is removed before the socket joins the listeners that tell() and
        // heartbeat() write to.
        m_tcp->streaming(socket);
        share->listeners.append(socket);
    } else {
        answerWith(responder, policy, Status::NotFound, "text/plain; charset=utf-8", "Introuvable.",
                   head);
    }
}

} // namespace quorv::table

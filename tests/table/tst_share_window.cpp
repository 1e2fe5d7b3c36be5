// The share window as the user meets it: « Montrer à la table… » from the real main
// window over a catalogue in a temporary folder, the address fetched from this
// computer as a phone would, « Arrêter », several shares at once, and the switch
// that lets devices outside the local network in.

#include "../support/window_harness.h"

#include "table/qr_code.h"
#include "table/table_service.h"
#include "table_window/share_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace quorv;
using namespace quorv::testing;

namespace
{

const QString Dragons = QStringLiteral("DRAGONS");
const QString Reve = QStringLiteral("RÊVE");

const QString LocalText =
    QStringLiteral("Seuls les appareils du réseau local (le même Wi-Fi) peuvent ouvrir cette "
                   "adresse. Rien n’est modifiable depuis la page.");
const QString AnyNetworkText =
    QStringLiteral("Attention : tout appareil qui peut joindre cet ordinateur, même hors du "
                   "réseau local, peut ouvrir cette adresse s’il la connaît. Rien n’est "
                   "modifiable depuis la page.");
const QString SwitchText = QStringLiteral("Accepter aussi les appareils hors du réseau local");

// How the share is asked for: the entry of a list's right-click menu, or its shortcut.
enum class Way { Menu, Shortcut };

// DRAGONS: "Boule de feu", "Soins", "Armure"; RÊVE: "Brume". ALDO (DRAGONS) knows
// "Boule de feu" and "Soins", BRUNE (DRAGONS) knows "Armure", CÉLIA (RÊVE) "Brume".
// The main window is shown with ALDO current.
struct Scene : WindowHarness {
    Scene()
    {
        const int feu = data.spell(Dragons, QStringLiteral("Boule de feu"));
        const int soins = data.spell(Dragons, QStringLiteral("Soins"));
        const int armure = data.spell(Dragons, QStringLiteral("Armure"));
        const int brume = data.spell(Reve, QStringLiteral("Brume"));
        data.character(QStringLiteral("ALDO"), Dragons, {feu, soins});
        data.character(QStringLiteral("BRUNE"), Dragons, {armure});
        data.character(QStringLiteral("CÉLIA"), Reve, {brume});
        show();
        click(1, QStringLiteral("ALDO"));
    }

    QList<ShareWindow *> shareWindows() const { return window->findChildren<ShareWindow *>(); }

    // The server of the shares, while one is open.
    table::TableService *service() const { return window->findChild<table::TableService *>(); }

    // Asks to share a character (made current first), or the current game when
    // character is empty, and gives the new window once it shows its address.
    ShareWindow *share(const QString &character, Way way)
    {
        if (!character.isEmpty())
            click(1, character);
        const QList<ShareWindow *> before = shareWindows();
        const bool game = character.isEmpty();
        if (way == Way::Menu) {
            const QString entry = game ? QStringLiteral("Montrer le jeu à la table…")
                                       : QStringLiteral("Montrer à la table…");
            const QList<QAction *> actions =
                window->menuActions(game ? fQUORV::Place::Games : fQUORV::Place::Characters);
            for (QAction *a : actions)
                if (a->text() == entry)
                    a->trigger();
        } else {
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window.get()))
                return nullptr;
            QTest::keyClick(ui(*window).LM[1], Qt::Key_T,
                            game ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        }
        ShareWindow *opened = nullptr;
        for (ShareWindow *w : shareWindows())
            if (!before.contains(w))
                opened = w;
        if (!opened || !QTest::qWaitFor([opened] { return !opened->address().isEmpty(); }, 15000))
            return nullptr;
        return opened;
    }
};

template <typename T> T *part(ShareWindow *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!found)
        qFatal("share window without %s", name);
    return found;
}

QString textOf(ShareWindow *w, const char *name)
{
    return part<QLabel>(w, name)->text();
}

// What a phone gets at an address, asked from this computer: the status (0 when no
// answer came), the body and the network error.
struct Fetched {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

Fetched fetch(const QString &address)
{
    QUrl url(address);
    url.setHost(QStringLiteral("127.0.0.1"));
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(20000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->error()};
}

// Whether the window's code is the QR code of its address, module for module.
bool codeShowsAddress(ShareWindow *w)
{
    const QPixmap shown = part<QLabel>(w, "code")->pixmap();
    const QImage code = table::qrCode(w->address());
    if (shown.isNull() || code.isNull() || shown.width() != shown.height() ||
        shown.width() % code.width() != 0)
        return false;
    const QImage image = shown.toImage();
    const int scale = shown.width() / code.width();
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x)
            if (qGray(image.pixel(x * scale + scale / 2, y * scale + scale / 2)) / 128 !=
                qGray(code.pixel(x, y)) / 128)
                return false;
    return true;
}

void stopWith(ShareWindow *w, const char *how)
{
    if (qstrcmp(how, "Arrêter") == 0) {
        QTest::mouseClick(part<QPushButton>(w, "stop"), Qt::LeftButton);
    } else {
        w->activateWindow();
        QTest::keyClick(w, Qt::Key_Escape);
    }
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TstShareWindow : public QObject
{
    Q_OBJECT
private slots:
    void shared_data();
    void shared();
    void twoSharesAtOnce();
    void theSwitchIsOneForAllWindows();
    void theSwitchDecidesWhoConnects_data();
    void theSwitchDecidesWhoConnects();
};

void TstShareWindow::shared_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("status");

    const QString changes = QStringLiteral(" sur la page. Chaque changement du catalogue y paraît "
                                           "de lui-même.");
    QTest::newRow("a character from the character list's menu")
        << QStringLiteral("ALDO") << Way::Menu << QStringLiteral("À la table : ALDO")
        << QStringList{QStringLiteral("<h1>ALDO</h1>"), QStringLiteral("Boule de feu"),
                       QStringLiteral("Soins")}
        << QStringList{QStringLiteral("Armure"), QStringLiteral("Brume")}
        << QStringLiteral("2 sorts") + changes;
    QTest::newRow("a character with Ctrl+T")
        << QStringLiteral("BRUNE") << Way::Shortcut << QStringLiteral("À la table : BRUNE")
        << QStringList{QStringLiteral("<h1>BRUNE</h1>"), QStringLiteral("Armure")}
        << QStringList{QStringLiteral("Boule de feu"), QStringLiteral("Soins")}
        << QStringLiteral("1 sort") + changes;
    QTest::newRow("the whole game from the game list's menu")
        << QString() << Way::Menu << QStringLiteral("À la table : le jeu DRAGONS")
        << QStringList{QStringLiteral("Tous les sorts du jeu DRAGONS"),
                       QStringLiteral("Boule de feu"), QStringLiteral("Soins"),
                       QStringLiteral("Armure")}
        << QStringList{QStringLiteral("Brume")} << QStringLiteral("3 sorts") + changes;
    QTest::newRow("the whole game with Ctrl+Shift+T")
        << QString() << Way::Shortcut << QStringLiteral("À la table : le jeu DRAGONS")
        << QStringList{QStringLiteral("Tous les sorts du jeu DRAGONS"),
                       QStringLiteral("Boule de feu")}
        << QStringList{QStringLiteral("Brume")} << QStringLiteral("3 sorts") + changes;
}

// One share, from its asking to its « Arrêter »: the window shows an address that
// carries a key of at least 128 bits and its QR code; the address gives the page
// of what is shared, and nothing once the window is closed.
void TstShareWindow::shared()
{
    QFETCH(QString, character);
    QFETCH(Way, way);
    QFETCH(QString, heading);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, left);
    QFETCH(QString, status);

    Scene s;
    QVERIFY(s.shareWindows().isEmpty());
    QVERIFY(!s.service()); // nothing served before it is asked for
    QPointer<ShareWindow> w = s.share(character, way);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(s.dialogs.shown.size(), 0);
    QCOMPARE(textOf(w, "title"), heading);
    QCOMPARE(w->windowTitle(), heading);

    const QRegularExpressionMatch address =
        QRegularExpression(QStringLiteral("^http://([^/:]+):(\\d+)/t/([A-Za-z0-9_-]+)$"))
            .match(w->address());
    QVERIFY2(address.hasMatch(), qPrintable(w->address()));
    QCOMPARE(textOf(w, "address"), w->address());
    QCOMPARE(address.captured(2).toUShort(), s.service()->port());
    const QByteArray token = address.captured(3).toLatin1();
    QVERIFY2(token.size() >= 22, token.constData());
    const auto key = QByteArray::fromBase64Encoding(
        token, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(key);
    QVERIFY(key.decoded.size() * 8 >= 128);
    QVERIFY(codeShowsAddress(w));
    QTRY_COMPARE(textOf(w, "status"), status);
    QCOMPARE(textOf(w, "network"), LocalText);
    QVERIFY(!part<QCheckBox>(w, "anyNetwork")->isChecked());

    const Fetched page = fetch(w->address());
    QCOMPARE(page.status, 200);
    for (const QString &text : shown)
        QVERIFY2(page.body.contains(text.toUtf8()), qPrintable(text));
    for (const QString &text : left)
        QVERIFY2(!page.body.contains(text.toUtf8()), qPrintable(text));

    const QString was = w->address();
    stopWith(w, "Arrêter");
    QTRY_VERIFY(!w);
    QVERIFY(!s.service()); // the last share stopped: the port is closed
    const Fetched after = fetch(was);
    QCOMPARE(after.status, 0);
    QCOMPARE(after.error, QNetworkReply::ConnectionRefusedError);
    QVERIFY(after.body.isEmpty());
}

// Two characters at once: two addresses on the one server, each with its own
// spells; stopping one leaves the other served.
void TstShareWindow::twoSharesAtOnce()
{
    Scene s;
    QPointer<ShareWindow> aldo = s.share(QStringLiteral("ALDO"), Way::Menu);
    QPointer<ShareWindow> brune = s.share(QStringLiteral("BRUNE"), Way::Menu);
    QVERIFY(aldo);
    QVERIFY(brune);
    QCOMPARE(s.shareWindows().size(), 2);
    QVERIFY(aldo->address() != brune->address());
    QCOMPARE(QUrl(aldo->address()).port(), QUrl(brune->address()).port());
    QVERIFY(codeShowsAddress(aldo));
    QVERIFY(codeShowsAddress(brune));

    Fetched a = fetch(aldo->address());
    Fetched b = fetch(brune->address());
    QCOMPARE(a.status, 200);
    QCOMPARE(b.status, 200);
    QVERIFY(a.body.contains("<h1>ALDO</h1>") && a.body.contains("Soins") &&
            !a.body.contains("Armure"));
    QVERIFY(b.body.contains("<h1>BRUNE</h1>") && b.body.contains("Armure") &&
            !b.body.contains("Soins"));

    const QString aldoAddress = aldo->address();
    stopWith(aldo, "Arrêter");
    QTRY_VERIFY(!aldo);
    QTRY_COMPARE(fetch(aldoAddress).status, 404);
    b = fetch(brune->address());
    QCOMPARE(b.status, 200);
    QVERIFY(b.body.contains("<h1>BRUNE</h1>"));

    const QString bruneAddress = brune->address();
    stopWith(brune, "Échap");
    QTRY_VERIFY(!brune);
    QVERIFY(!s.service());
    QCOMPARE(fetch(bruneAddress).error, QNetworkReply::ConnectionRefusedError);
}

// The switch belongs to the server, which every window shows: turned on from the
// keyboard in one window, every window says that any device may open the page;
// turned off with the mouse in the other, every window says the local network
// again. A server started again keeps outside devices out.
void TstShareWindow::theSwitchIsOneForAllWindows()
{
    Scene s;
    QPointer<ShareWindow> aldo = s.share(QStringLiteral("ALDO"), Way::Menu);
    QPointer<ShareWindow> brune = s.share(QStringLiteral("BRUNE"), Way::Shortcut);
    QVERIFY(aldo);
    QVERIFY(brune);
    QCheckBox *aldoSwitch = part<QCheckBox>(aldo, "anyNetwork");
    QCheckBox *bruneSwitch = part<QCheckBox>(brune, "anyNetwork");
    for (QCheckBox *box : {aldoSwitch, bruneSwitch}) {
        QCOMPARE(box->text(), SwitchText);
        QVERIFY(!box->isChecked());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), SwitchText);
    }

    // In the window opened last, which has the keyboard: Tab reaches the switch, and
    // Space turns it on.
    QTRY_COMPARE(QApplication::activeWindow(), brune.data());
    part<QPushButton>(brune, "stop")->setFocus();
    for (int i = 0; i < 10 && QApplication::focusWidget() != bruneSwitch; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), bruneSwitch);
    QTest::keyClick(bruneSwitch, Qt::Key_Space);
    QVERIFY(s.service()->anyNetwork());
    for (ShareWindow *w : {aldo.data(), brune.data()}) {
        QVERIFY(part<QCheckBox>(w, "anyNetwork")->isChecked());
        QCOMPARE(textOf(w, "network"), AnyNetworkText);
    }
    QVERIFY(s.service()->admits(QHostAddress(QStringLiteral("8.8.8.8"))));
    QCOMPARE(fetch(aldo->address()).status, 200);

    // In the other window, with the mouse: off.
    QTest::mouseClick(aldoSwitch, Qt::LeftButton, {}, QPoint(14, aldoSwitch->height() / 2));
    QVERIFY(!s.service()->anyNetwork());
    for (ShareWindow *w : {aldo.data(), brune.data()}) {
        QVERIFY(!part<QCheckBox>(w, "anyNetwork")->isChecked());
        QCOMPARE(textOf(w, "network"), LocalText);
    }
    QVERIFY(!s.service()->admits(QHostAddress(QStringLiteral("8.8.8.8"))));

    // On again, then every share stopped: the next share starts with it off.
    QTest::mouseClick(bruneSwitch, Qt::LeftButton, {}, QPoint(14, bruneSwitch->height() / 2));
    QVERIFY(s.service()->anyNetwork());
    stopWith(aldo, "Arrêter");
    stopWith(brune, "Arrêter");
    QTRY_VERIFY(!aldo && !brune);
    QPointer<ShareWindow> again = s.share(QStringLiteral("ALDO"), Way::Menu);
    QVERIFY(again);
    QVERIFY(!part<QCheckBox>(again, "anyNetwork")->isChecked());
    QCOMPARE(textOf(again, "network"), LocalText);
    QVERIFY(!s.service()->anyNetwork());
    QVERIFY(!s.service()->admits(QHostAddress(QStringLiteral("8.8.8.8"))));
}

void TstShareWindow::theSwitchDecidesWhoConnects_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("whenOff");
    QTest::addColumn<bool>("whenOn");

    QTest::newRow("this computer") << QStringLiteral("127.0.0.1") << true << true;
    QTest::newRow("this computer in IPv6") << QStringLiteral("::1") << true << true;
    QTest::newRow("a phone on the home Wi-Fi") << QStringLiteral("192.168.1.20") << true << true;
    QTest::newRow("a private 10/8 network") << QStringLiteral("10.20.30.40") << true << true;
    QTest::newRow("a private 172.16/12 network") << QStringLiteral("172.31.0.9") << true << true;
    QTest::newRow("a link without a router") << QStringLiteral("169.254.7.7") << true << true;
    QTest::newRow("an IPv6 link") << QStringLiteral("fe80::1c2:3ff:fe45:6789") << true << true;
    QTest::newRow("an IPv6 unique local network")
        << QStringLiteral("fd12:3456:789a::1") << true << true;
    QTest::newRow("the Internet") << QStringLiteral("8.8.8.8") << false << true;
    QTest::newRow("just past 172.16/12") << QStringLiteral("172.32.0.1") << false << true;
    QTest::newRow("the Internet in IPv6")
        << QStringLiteral("2a00:1450:4007:80e::200e") << false << true;
    QTest::newRow("the Internet written as IPv6")
        << QStringLiteral("::ffff:8.8.8.8") << false << true;
    QTest::newRow("a home address written as IPv6")
        << QStringLiteral("::ffff:192.168.1.20") << true << true;
}

// What the switch shows is what the server does: a client from outside is let in
// once it is on, and kept out again once it is off.
void TstShareWindow::theSwitchDecidesWhoConnects()
{
    QFETCH(QString, client);
    QFETCH(bool, whenOff);
    QFETCH(bool, whenOn);
    const QHostAddress address(client);
    QVERIFY(!address.isNull());

    Scene s;
    QPointer<ShareWindow> w = s.share(QStringLiteral("ALDO"), Way::Menu);
    QVERIFY(w);
    QCheckBox *box = part<QCheckBox>(w, "anyNetwork");
    QCOMPARE(s.service()->admits(address), whenOff);
    box->click();
    QCOMPARE(textOf(w, "network"), AnyNetworkText);
    QCOMPARE(s.service()->admits(address), whenOn);
    box->click();
    QCOMPARE(textOf(w, "network"), LocalText);
    QCOMPARE(s.service()->admits(address), whenOff);
}

QTEST_MAIN(TstShareWindow)
#include "tst_share_window.moc"

/*
 * Builds the fixed-size window of one share, placing each child at fixed coordinates, and updates
 * it from what the share's owner tells it. showAddress fills the QR code and the address and
 * enables copying, showSubject rewrites the heading and the spell count, showFailure the status,
 * and showAnyNetwork sets the switch and the text about who may open the page. The user's turning
 * of the switch leaves as anyNetworkAsked; showAnyNetwork sets it without emitting, so the value
 * echoed back to every window does not come back as a new request. Closing the window, however it
 * is closed, emits stopped() once.
 */
#include "table_window/share_window.h"

#include "shell/picture_button.h"
#include "table/qr_code.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quorv
{

namespace
{

// Stone buttons, as the program's tiles: grey, bevelled, in chalk letters.
const char *const kStoneButton =
    "QPushButton { color: white; font: bold 10pt 'Verdana'; padding: 6px 12px;"
    " border: 2px solid #2e2d2b; border-radius: 4px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8a8884, stop:1 #605f5c); }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #9a9894, stop:1 #6c6b68); }"
    "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #5a5956, stop:1 #82807c); }"
    "QPushButton:focus { border-color: #ffd650; }";

// The band that says who may open the page: dark for the local network, red-brown
// when any device may.
const char *const kLocalBand = "color: white; background: rgba(0, 0, 0, 150); padding: 4px;";
// Band shown while any device may open the page.
const char *const kOpenBand = "color: white; background: rgba(120, 28, 12, 215); padding: 4px;";

// Parchment look shared by the explanation and the status line.
const char *const kParchment = "background: #f3e6c4; color: #2b1d0e; border: 2px solid #5d4a2a;"
                               " border-radius: 3px;";

// A check box in the look of the search window's toggle: a stone tile, empty or
// ticked, and white letters on the window's dark band; a gold frame when it has
// the focus. A click anywhere on the band turns it.
class StoneSwitch : public QCheckBox
{
public:
    StoneSwitch(const QString &text, QWidget *parent) : QCheckBox(text, parent)
    {
        setFont(QFont(QStringLiteral("Verdana"), 9, QFont::Bold));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Draws the whole control itself: the band, the ticked or empty tile, the text and the focus
    // frame; the check box's own look is never painted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 150));
        const QPixmap tile = picture(isChecked() ? Picture::BoxTicked : Picture::BoxEmpty);
        // The tile sits 6 px from the left and is centred vertically: a 16-px tile in a 28-px-high
        // switch is drawn at y 6.
        const QPoint at(6, (height() - tile.height()) / 2);
        painter.drawPixmap(at, tile);
        painter.setPen(Qt::white);
        // The text starts 8 px after the tile and stops 6 px before the right edge, on a single
        // line.
        painter.drawText(rect().adjusted(at.x() + tile.width() + 8, 0, -6, 0),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        if (hasFocus()) {
            painter.setPen(QPen(QColor(0xff, 0xd6, 0x50), 2));
            // Inset by 1 px so the 2-px pen stays wholly inside the widget.
            painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    // Any point of the widget counts as a hit, not just the box.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

QPixmap codePicture(const QUrl &address, int side)
{
    const QImage code = table::qrCode(address.toString());
    // A code that could not be made leaves the label empty.
    if (code.isNull())
        return {};
    // Whole pixels a module, so that a phone reads every one of them.
    const int scale = std::max(1, side / code.width());
    return QPixmap::fromImage(code.scaled(code.width() * scale, code.height() * scale));
}

} // namespace

ShareWindow::ShareWindow(const QString &title, QWidget *parent)
    : BorderlessWindow(picture(Picture::ShareBackground), Movable::Yes, Qt::Tool, parent)
{
    // Deleted once closed, which is what nulls the owner's QPointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("À la table : %1").arg(title));
    // Fixed size, since every child below is placed at absolute coordinates.
    setFixedSize(520, 480);

    m_title = new QLabel(this);
    // Object names let the children be found by name.
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setGeometry(14, 10, 450, 32);
    m_title->setFont(QFont(QStringLiteral("Verdana"), 13, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: white; background: rgba(0, 0, 0, 110);"
                                          " padding: 0 8px;"));
    m_title->setText(QStringLiteral("À la table : %1").arg(title));
    setArrowPointer(m_title);

    auto *cross =
        new PictureButton(0, picture(Picture::Cross), QStringLiteral("Arrêter et fermer"), this);
    cross->setGeometry(474, 8, 34, 32);
    setArrowPointer(cross);
    // Closing goes through closeEvent, which stops the share.
    connect(cross, &PictureButton::clicked, this, [this] { this->close(); });

    m_code = new QLabel(this);
    m_code->setObjectName(QStringLiteral("code"));
    // The 260-px box with its 6-px border leaves 248 px inside, room for the 236-px code.
    m_code->setGeometry(14, 54, 260, 260);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setStyleSheet(QStringLiteral("background: white; border: 6px solid #f3e6c4;"
                                         " outline: none;"));
    m_code->setAccessibleName(QStringLiteral("Code QR de l’adresse"));
    setArrowPointer(m_code);

    auto *explain = new QLabel(this);
    explain->setGeometry(288, 54, 218, 138);
    explain->setWordWrap(true);
    explain->setFont(QFont(QStringLiteral("Verdana"), 9));
    explain->setStyleSheet(QString::fromLatin1(kParchment) + QStringLiteral(" padding: 6px;"));
    explain->setText(
        QStringLiteral("Les joueurs scannent ce code avec leur téléphone, ou ouvrent l’adresse "
                       "ci-dessous : leurs sorts s’affichent et suivent chaque changement."));
    setArrowPointer(explain);

    m_addressLabel = new QLabel(this);
    m_addressLabel->setObjectName(QStringLiteral("address"));
    m_addressLabel->setGeometry(14, 322, 492, 30);
    m_addressLabel->setAlignment(Qt::AlignCenter);
    m_addressLabel->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9, QFont::Bold));
    m_addressLabel->setStyleSheet(QStringLiteral("background: white; color: black;"
                                                 " border: 1px solid #303030; padding: 4px;"));
    m_addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_addressLabel->setAccessibleName(QStringLiteral("Adresse"));
    setArrowPointer(m_addressLabel);

    // Text and style are set by showAnyNetwork.
    m_network = new QLabel(this);
    m_network->setObjectName(QStringLiteral("network"));
    m_network->setGeometry(288, 200, 218, 114);
    m_network->setWordWrap(true);
    m_network->setFont(QFont(QStringLiteral("Verdana"), 9));
    setArrowPointer(m_network);

    m_anyNetwork =
        new StoneSwitch(QStringLiteral("Accepter aussi les appareils hors du réseau local"), this);
    m_anyNetwork->setObjectName(QStringLiteral("anyNetwork"));
    m_anyNetwork->setGeometry(14, 360, 492, 28);
    m_anyNetwork->setAccessibleName(m_anyNetwork->text());
    m_anyNetwork->setAccessibleDescription(
        QStringLiteral("Coché, tout appareil qui peut joindre cet ordinateur et connaît "
                       "l’adresse peut ouvrir la page."));
    setArrowPointer(m_anyNetwork);
    connect(m_anyNetwork, &QCheckBox::toggled, this, &ShareWindow::anyNetworkAsked);
    // Local network only until told otherwise; the signal blocker inside keeps this from emitting
    // anyNetworkAsked although it is already connected.
    showAnyNetwork(false);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setGeometry(14, 396, 492, 30);
    m_status->setWordWrap(true);
    m_status->setFont(QFont(QStringLiteral("Verdana"), 8));
    m_status->setStyleSheet(QString::fromLatin1(kParchment) + QStringLiteral(" padding: 4px 8px;"));
    m_status->setText(QStringLiteral("Préparation de la table…"));
    setArrowPointer(m_status);

    m_copy = new QPushButton(QStringLiteral("Copier l’adresse"), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setGeometry(14, 436, 200, 36);
    m_copy->setStyleSheet(QString::fromLatin1(kStoneButton));
    // Nothing to copy until showAddress has given an address.
    m_copy->setEnabled(false);
    setArrowPointer(m_copy);
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_address.toString()); });

    m_stop = new QPushButton(QStringLiteral("Arrêter"), this);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->setGeometry(376, 436, 130, 36);
    m_stop->setStyleSheet(QString::fromLatin1(kStoneButton));
    setArrowPointer(m_stop);
    connect(m_stop, &QPushButton::clicked, this, [this] { this->close(); });
    setTabOrder(m_anyNetwork, m_copy);
    setTabOrder(m_copy, m_stop);

    // Over the middle of the window it was asked from, like the program's other windows.
    if (parent) {
        // Centred on the frame of the parent's top-level window, so that a child widget as parent
        // still centres on the whole window.
        const QRect owner = parent->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
}

void ShareWindow::showAddress(const QUrl &address)
{
    m_address = address;
    // 236 fits inside the code label's area.
    m_code->setPixmap(codePicture(address, 236));
    m_addressLabel->setText(address.toString());
    m_copy->setEnabled(true);
}

void ShareWindow::showFailure(const QString &message)
{
    m_status->setText(QStringLiteral("La table n’a pas pu être servie : %1").arg(message));
}

void ShareWindow::showSubject(const QString &title, int spells)
{
    m_title->setText(QStringLiteral("À la table : %1").arg(title));
    setWindowTitle(m_title->text());
    // For example 0 gives "Aucun sort", 1 "1 sort", 3 "3 sorts".
    m_status->setText(
        (spells == 0   ? QStringLiteral("Aucun sort")
         : spells == 1 ? QStringLiteral("1 sort")
                       : QStringLiteral("%1 sorts").arg(spells)) +
        QStringLiteral(" sur la page. Chaque changement du catalogue y paraît de lui-même."));
}

void ShareWindow::showAnyNetwork(bool any)
{
    {
        // Blocked so that setting the switch from outside does not emit anyNetworkAsked back to
        // the service, which answers every window with anyNetworkChanged.
        const QSignalBlocker quiet(m_anyNetwork);
        m_anyNetwork->setChecked(any);
    }
    m_network->setStyleSheet(QString::fromLatin1(any ? kOpenBand : kLocalBand));
    m_network->setText(
        any ? QStringLiteral("Attention : tout appareil qui peut joindre cet ordinateur, même hors "
                             "du réseau local, peut ouvrir cette adresse s’il la connaît. Rien "
                             "n’est modifiable depuis la page.")
            : QStringLiteral("Seuls les appareils du réseau local (le même Wi-Fi) peuvent ouvrir "
                             "cette adresse. Rien n’est modifiable depuis la page."));
}

QString ShareWindow::status() const
{
    return m_status->text();
}

bool ShareWindow::Form_KeyUp(int KeyCode, Qt::KeyboardModifiers)
{
    // Escape closes, and so stops the share, as the cross and « Arrêter » do.
    if (KeyCode == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

void ShareWindow::closeEvent(QCloseEvent *event)
{
    // stopped() is emitted once even if the window receives a close event again.
    if (!m_stopped) {
        m_stopped = true;
        emit stopped();
    }
    BorderlessWindow::closeEvent(event);
}

} // namespace quorv

#pragma once

#include "shell/borderless_window.h"

#include <QString>
#include <QUrl>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quorv
{

// The window of one share at the table: its QR code and its address for the
// players' phones, what it shows, who may open it, and « Arrêter ». The share lives
// as long as the window: closing it, by « Arrêter », its cross or Escape, stops the
// share.
class ShareWindow : public BorderlessWindow
{
    Q_OBJECT
public:
    // title: what is shared, as the window's heading says it.
    explicit ShareWindow(const QString &title, QWidget *parent = nullptr);

    // The share is served at this address.
    void showAddress(const QUrl &address);
    // The share could not be served, for this reason.
    void showFailure(const QString &message);
    // What the share shows now (after a change of the catalogue).
    void showSubject(const QString &title, int spells);
    // Whether devices outside the local network are answered: the switch and the
    // text beside the code say it.
    void showAnyNetwork(bool any);

    QString address() const { return m_address.toString(); }
    QString status() const;

signals:
    // The share stops: the window is closing.
    void stopped();
    // The user turned the switch for devices outside the local network on or off.
    void anyNetworkAsked(bool any);

protected:
    bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QUrl m_address;
    QLabel *m_title;
    QLabel *m_code;
    QLabel *m_addressLabel;
    QLabel *m_network;
    QCheckBox *m_anyNetwork;
    QLabel *m_status;
    QPushButton *m_copy;
    QPushButton *m_stop;
    bool m_stopped = false;
};

} // namespace quorv

#pragma once

#include "shell/help_opener.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace quorv
{

// QUORV's own help window: the help page and its pictures as they are, in a
// QTextBrowser. Links within the page move in it; links that leave it open on
// the desktop.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(const QString &pagePath, QWidget *parent = nullptr);

    QTextBrowser *browser() const { return m_browser; }
    // Loads the page afresh (it may have been installed since the last showing).
    void load();

private:
    void follow(const QUrl &url);

    QString m_pagePath;
    QTextBrowser *m_browser;
};

// Shows the help page in a HelpWindow, one for the whole run, over the window that
// asked: also over a modal box, which would otherwise keep it from being used.
class BrowserHelpOpener : public HelpOpener
{
public:
    // The page helpPagePath() finds, unless another is given.
    explicit BrowserHelpOpener(QString pagePath = QString());
    ~BrowserHelpOpener() override;
    void open(QWidget *owner) override;

    // quorv.html beside the program, or where it was installed.
    static QString helpPagePath();

    HelpWindow *window() const { return m_window; }

private:
    QString m_pagePath;
    QPointer<HelpWindow> m_window;
};

// F1 in the boxes of the program (message boxes, input boxes, the colour dialog)
// opens the help, owned by the box; the borderless windows open it themselves. The
// program installs one for the whole run.
class HelpKey : public QObject
{
public:
    explicit HelpKey(HelpOpener &help);
    ~HelpKey() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HelpOpener &m_help;
};

} // namespace quorv

#include "shell/help_window.h"

#include "shell/borderless_window.h"
#include "store/locations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace quorv
{

HelpWindow::HelpWindow(const QString &pagePath, QWidget *parent)
    : QWidget(parent, Qt::Window), m_pagePath(pagePath), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Aide de QUORV"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // Every link is looked at here: the page's own move in the window, others go out.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    // Escape puts the help away, as it closes QUORV's other windows and boxes.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    resize(720, 600);
}

void HelpWindow::load()
{
    const QFileInfo page(m_pagePath);
    if (m_pagePath.isEmpty() || !page.isFile()) {
        m_browser->setPlainText(QStringLiteral("La page d'aide de QUORV (quorv.html) est "
                                               "introuvable : elle n'a pas été installée avec "
                                               "le programme."));
        return;
    }
    // Its folder is where the page's pictures are found.
    m_browser->clearHistory();
    m_browser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
}

void HelpWindow::follow(const QUrl &url)
{
    const QUrl page = QUrl::fromLocalFile(QFileInfo(m_pagePath).absoluteFilePath());
    const QUrl target = m_browser->source().resolved(url);
    if (target.adjusted(QUrl::RemoveFragment) == page) {
        if (target.hasFragment())
            m_browser->scrollToAnchor(target.fragment());
        return;
    }
    (void)QDesktopServices::openUrl(target);
}

BrowserHelpOpener::BrowserHelpOpener(QString pagePath)
    : m_pagePath(pagePath.isEmpty() ? helpPagePath() : std::move(pagePath))
{
}

QString BrowserHelpOpener::helpPagePath()
{
    return helpPageLocation();
}

BrowserHelpOpener::~BrowserHelpOpener()
{
    delete m_window.data();
}

void BrowserHelpOpener::open(QWidget *)
{
    if (!m_window) {
        m_window = new HelpWindow(m_pagePath);
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
        m_window->load();
    }
    // Over a modal box the help window is modal too, or the box would keep it
    // from being scrolled or closed; otherwise it lets every window be used.
    const Qt::WindowModality modality =
        QApplication::activeModalWidget() && QApplication::activeModalWidget() != m_window
            ? Qt::ApplicationModal
            : Qt::NonModal;
    if (m_window->windowModality() != modality) {
        m_window->hide();
        m_window->setWindowModality(modality);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

HelpKey::HelpKey(HelpOpener &help) : m_help(help)
{
    if (qApp)
        qApp->installEventFilter(this);
}

HelpKey::~HelpKey()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool HelpKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1 || key->isAutoRepeat())
        return false;
    QWidget *window = static_cast<QWidget *>(watched)->window();
    // The borderless windows see F1 themselves; the help window is the help already.
    if (qobject_cast<BorderlessWindow *>(window) || qobject_cast<HelpWindow *>(window))
        return false;
    m_help.open(window);
    return true;
}

} // namespace quorv

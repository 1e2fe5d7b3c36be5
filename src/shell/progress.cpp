#include "shell/progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>

namespace quorv
{

namespace
{

// A box shows only for work that lasts longer than this.
constexpr int ShowAfterMs = 1000;

} // namespace

DialogProgress::DialogProgress(QWidget *owner) : m_owner(owner) {}

DialogProgress::~DialogProgress()
{
    delete m_box;
}

void DialogProgress::begin(const QString &label)
{
    end();
    m_box = new QProgressDialog(label, QStringLiteral("Annuler"), 0, 0, m_owner);
    m_box->setWindowTitle(QStringLiteral("QUORV"));
    m_box->setWindowModality(Qt::WindowModal);
    m_box->setMinimumDuration(ShowAfterMs);
    m_box->setAutoReset(false);
    m_box->setAutoClose(false);
    m_box->setValue(0);
}

bool DialogProgress::advance(int done, int total)
{
    if (!m_box)
        return true;
    if (m_box->maximum() != total)
        m_box->setMaximum(total);
    // A modal box lets the events run here, the click on "Annuler" among them.
    m_box->setValue(qMin(done, total));
    return !m_box->wasCanceled();
}

void DialogProgress::end()
{
    if (!m_box)
        return;
    // The box shows itself by a timer of its own once its second is over. Its
    // deletion waits for the event loop that ran this work: a question asked next,
    // with a loop of its own, would otherwise find the box coming up over it.
    for (QTimer *timer : m_box->findChildren<QTimer *>())
        timer->stop();
    m_box->hide();
    m_box->deleteLater();
    m_box = nullptr;
}

} // namespace quorv

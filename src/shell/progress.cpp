#include "shell/progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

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
    m_box->hide();
    m_box->deleteLater();
    m_box = nullptr;
}

} // namespace quorv

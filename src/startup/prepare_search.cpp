#include "startup/prepare_search.h"

#include "shell/dialogs.h"
#include "store/catalogue.h"

#include <QProgressDialog>

namespace quorv
{

SearchPreparation::SearchPreparation(Catalogue &catalogue, Dialogs &dialogs, QWidget *owner)
    : m_catalogue(catalogue), m_dialogs(dialogs), m_owner(owner), m_worker(catalogue)
{
}

SearchPreparation::~SearchPreparation()
{
    delete m_box;
}

void SearchPreparation::start()
{
    if (m_worker.running())
        return;
    // Asked before the worker has finished, a search reads the spells themselves.
    m_catalogue.searchBeingPrepared();
    m_worker.start<Catalogue::SearchState>(
        [](Catalogue &catalogue,
           const CatalogueWorker::Progress &progress) -> Result<Catalogue::SearchState> {
            if (Result<void> prepared = catalogue.prepareSearch(progress); !prepared)
                return prepared.failure();
            return catalogue.searchState();
        },
        [this](int done, int total) { progressed(done, total); },
        [this](Result<Catalogue::SearchState> state) { ended(std::move(state)); });
}

void SearchPreparation::progressed(int done, int total)
{
    // Only a build tells its progress.
    if (!m_box) {
        m_box =
            new QProgressDialog(QStringLiteral("Préparation de la recherche dans le catalogue…"),
                                QStringLiteral("Annuler"), 0, total, m_owner);
        m_box->setObjectName(QStringLiteral("preparationRecherche"));
        m_box->setWindowTitle(QStringLiteral("QUORV"));
        // Beside the window, which goes on answering; its value is set without
        // letting any event run.
        m_box->setWindowModality(Qt::NonModal);
        m_box->setAutoReset(false);
        m_box->setAutoClose(false);
        // Shown only when the whole build would last longer than half a second.
        m_box->setMinimumDuration(500);
        connect(m_box, &QProgressDialog::canceled, this, [this] { m_worker.stop(); });
    }
    m_box->setMaximum(total);
    m_box->setValue(qMin(done, total));
}

void SearchPreparation::ended(Result<Catalogue::SearchState> state)
{
    if (m_box) {
        m_box->hide();
        m_box->deleteLater();
    }
    if (state) {
        m_catalogue.searchPrepared(*state);
    } else {
        m_catalogue.searchPrepared(
            {false, QStringLiteral("La recherche est plus lente sur ce catalogue : son index de "
                                   "recherche n'a pas pu être préparé (%1)")
                        .arg(state.message())});
        if (!state.failure().stopped)
            m_dialogs.warning(state.message(), QStringLiteral("QUORV"));
    }
    emit finished();
}

} // namespace quorv

#pragma once

#include "store/catalogue_worker.h"

#include <QObject>
#include <QPointer>

class QProgressDialog;
class QWidget;

namespace quorv
{

class Catalogue;
class Dialogs;

// Makes the catalogue's search index whole once the window is on the screen, on a
// worker with its own connection, so that the window answers all along. Only what
// changed since the last start is checked, unless another program wrote the file
// since (Catalogue::prepareSearch). Until the worker has finished, a search reads
// the spells without the index. A build that lasts longer than half a second shows
// its progress in a box beside the window, with « Annuler »: stopped, nothing is
// written, and the search goes without the index until the next start. A failure
// is reported and stops nothing.
class SearchPreparation : public QObject
{
    Q_OBJECT

public:
    SearchPreparation(Catalogue &catalogue, Dialogs &dialogs, QWidget *owner = nullptr);
    // Stops a worker still running (the program is closing).
    ~SearchPreparation() override;

    void start();
    bool running() const { return m_worker.running(); }

signals:
    // The window's catalogue knows the index's state.
    void finished();

private:
    void progressed(int done, int total);
    void ended(Result<Catalogue::SearchState> state);

    Catalogue &m_catalogue;
    Dialogs &m_dialogs;
    QWidget *m_owner;
    CatalogueWorker m_worker;
    QPointer<QProgressDialog> m_box;
};

} // namespace quorv

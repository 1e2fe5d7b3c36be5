#include "startup/prepare_search.h"

#include "shell/dialogs.h"
#include "store/catalogue.h"

#include <QProgressDialog>

#include <memory>

namespace quorv
{

void prepareSearchAtStart(Catalogue &catalogue, Dialogs &dialogs)
{
    std::unique_ptr<QProgressDialog> progress;
    const Result<void> prepared = catalogue.prepareSearch([&progress](int done, int total) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(
                QStringLiteral("Préparation de la recherche dans le catalogue…"), QString(), 0,
                total);
            progress->setWindowTitle(QStringLiteral("QUORV"));
            progress->setCancelButton(nullptr);
            progress->setWindowModality(Qt::ApplicationModal);
            // Shown only when the whole build would last longer than half a second.
            progress->setMinimumDuration(500);
        }
        progress->setMaximum(total);
        progress->setValue(done);
    });
    progress.reset();
    if (!prepared)
        dialogs.warning(prepared.message(), QStringLiteral("QUORV"));
}

} // namespace quorv

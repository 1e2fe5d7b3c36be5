#pragma once

// A real catalogue file in a temporary folder, with helpers to fill it, for the
// window tests. Run against a server (QUORV_TEST_PG, see pg_server.h), the
// catalogue is a database of its own on that server instead. Header only: each
// test program includes it.

#include "store/catalogue.h"
#include "store/chosen_list.h"

#include "pg_server.h"
#include "result_testing.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quorv::testing
{

class CatalogueFixture
{
public:
    CatalogueFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (onServer()) {
            server = std::make_unique<ServerDatabase>();
            location = server->url;
        } else {
            location = dir.filePath(QStringLiteral("quorv.mdb"));
        }
        if (!dir.isValid() || (server && !server->ok))
            return;
        const Result<void> opening = catalogue.open(location);
        opened = opening.ok();
        if (!opened)
            qWarning("catalogue not opened: %s", qPrintable(opening.message()));
    }

    // Adds a spell and returns its number (0 on failure, which the test sees).
    int spell(const QString &game, const QString &name)
    {
        return catalogue.addSpell(game, name, QStringLiteral("{\\rtf1 ") + name + QLatin1Char('}'))
            .valueOr(0);
    }

    bool character(const QString &name, const QString &game, const QList<int> &known = {})
    {
        return catalogue.addCharacter(name, game) &&
               (known.isEmpty() || catalogue.setChosen(name, buildChosenList(known)));
    }

    QString chosen(const QString &name)
    {
        return catalogue.chosenOf(name).valueOr(std::nullopt).value_or(QStringLiteral("<none>"));
    }

    QTemporaryDir dir;
    std::unique_ptr<ServerDatabase> server;
    // The catalogue's file, or its address on the server.
    QString location;
    Catalogue catalogue;
    bool opened = false;
};

} // namespace quorv::testing

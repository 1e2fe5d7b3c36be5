#pragma once

// A real catalogue file in a temporary folder, with helpers to fill it, for the
// window tests. Header only: each test program includes it.

#include "store/catalogue.h"
#include "store/chosen_list.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace quorv::testing
{

class CatalogueFixture
{
public:
    CatalogueFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        opened = dir.isValid() && catalogue.open(dir.filePath(QStringLiteral("quorv.mdb")));
        if (!opened)
            qWarning("catalogue not opened: %s", qPrintable(catalogue.lastError()));
    }

    // Adds a spell and returns its number (0 on failure, which the test sees).
    int spell(const QString &game, const QString &name)
    {
        return catalogue.addSpell(game, name, QStringLiteral("{\\rtf1 ") + name + QLatin1Char('}'))
            .value_or(0);
    }

    bool character(const QString &name, const QString &game, const QList<int> &known = {})
    {
        return catalogue.addCharacter(name, game) &&
               (known.isEmpty() || catalogue.setChosen(name, buildChosenList(known)));
    }

    QString chosen(const QString &name)
    {
        return catalogue.chosenOf(name).value_or(QStringLiteral("<none>"));
    }

    QTemporaryDir dir;
    Catalogue catalogue;
    bool opened = false;
};

} // namespace quorv::testing

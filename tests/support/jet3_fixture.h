#pragma once

// Access 97 files written at test time by tests/tools/make-jet3.py from a JSON
// description, so that no binary fixture is kept. Header only.

#include "file_digest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <optional>

namespace quorv::testing
{

// A value of an Access field: a text, or NULL.
using Field = std::optional<QString>;

struct Jet3Spell {
    qint32 num;
    Field game;
    Field name;
    Field description;
};

struct Jet3Character {
    Field name;
    Field game;
    Field chosen;
};

inline QJsonValue json(const Field &f)
{
    return f ? QJsonValue(*f) : QJsonValue(QJsonValue::Null);
}

inline QJsonObject column(const char *name, const char *type, int size = 0)
{
    QJsonObject c{{"name", name}, {"type", type}};
    if (size)
        c.insert("size", size);
    return c;
}

// The catalogue's two tables as the Windows program created them.
inline QJsonObject catalogueLayout(const QList<Jet3Spell> &spells,
                                   const QList<Jet3Character> &characters)
{
    QJsonArray spellRows;
    for (const Jet3Spell &s : spells)
        spellRows.append(QJsonObject{{"Num", s.num},
                                     {"Jeu", json(s.game)},
                                     {"Nom", json(s.name)},
                                     {"Description", json(s.description)}});
    QJsonArray characterRows;
    for (const Jet3Character &c : characters)
        characterRows.append(QJsonObject{
            {"Perso", json(c.name)}, {"Jeu", json(c.game)}, {"Choisis", json(c.chosen)}});
    QJsonObject numColumn = column("Num", "long");
    numColumn.insert("autonumber", true);
    const QJsonObject quorv{
        {"name", "Quorv"},
        {"columns", QJsonArray{numColumn, column("Jeu", "text", 50), column("Nom", "text", 100),
                               column("Description", "memo")}},
        {"rows", spellRows}};
    const QJsonObject personnages{
        {"name", "Personnages"},
        {"columns", QJsonArray{column("Perso", "text", 50), column("Jeu", "text", 50),
                               column("Choisis", "memo")}},
        {"rows", characterRows}};
    return QJsonObject{{"tables", QJsonArray{quorv, personnages}}};
}

// Runs the writer; the empty text on success, else what it said.
inline QString runMakeJet3(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("python3"), QStringList{QStringLiteral(QUORV_MAKE_JET3)} + arguments);
    if (!tool.waitForFinished(300000))
        return QStringLiteral("make-jet3.py did not finish: ") + tool.errorString();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString::fromUtf8(tool.readAllStandardError());
    return QString();
}

// Writes an Access 97 file from a description; the empty text on success.
inline QString writeJet3(const QString &out, const QJsonObject &layout)
{
    const QString layoutPath = out + QStringLiteral(".json");
    {
        QFile f(layoutPath);
        if (!f.open(QIODevice::WriteOnly))
            return f.errorString();
        f.write(QJsonDocument(layout).toJson(QJsonDocument::Compact));
    }
    const QString error = runMakeJet3({out, layoutPath});
    QFile::remove(layoutPath);
    return error;
}

// The writer's own small example catalogue, and its description.
inline QString writeJet3Example(const QString &out)
{
    return runMakeJet3({QStringLiteral("--example"), out});
}

inline QJsonObject jet3ExampleLayout()
{
    QProcess tool;
    tool.start(QStringLiteral("python3"),
               {QStringLiteral(QUORV_MAKE_JET3), QStringLiteral("--example-layout")});
    tool.waitForFinished(60000);
    return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
}

} // namespace quorv::testing

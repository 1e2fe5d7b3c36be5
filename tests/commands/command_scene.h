#pragma once

// A small catalogue behind the real main window, and readings of the window and of
// the catalogue file that the command tests compare before and after a command.

#include "../support/window_harness.h"
#include "scripted_doubles.h"

#include <QSqlQuery>

namespace quorv::testing
{

inline const QString Dragons = QStringLiteral("DRAGONS");
inline const QString Reve = QStringLiteral("RÊVE");
inline const QChar Nbsp(0x00A0);
inline const QString FiveBreaks = QStringLiteral("\r\n\r\n\r\n\r\n\r\n");

// DRAGONS: "Boule de feu", "Soins", "Armure"; RÊVE: "Brume". ALDO (DRAGONS) knows
// "Boule de feu" and "Soins", BRUNE (DRAGONS) knows none, CÉLIA (RÊVE) knows "Brume".
class CommandScene : public WindowHarness
{
public:
    QHash<QString, int> num;

    CommandScene()
    {
        num[QStringLiteral("Boule de feu")] = data.spell(Dragons, QStringLiteral("Boule de feu"));
        num[QStringLiteral("Soins")] = data.spell(Dragons, QStringLiteral("Soins"));
        num[QStringLiteral("Armure")] = data.spell(Dragons, QStringLiteral("Armure"));
        num[QStringLiteral("Brume")] = data.spell(Reve, QStringLiteral("Brume"));
        data.character(QStringLiteral("ALDO"), Dragons,
                       {num[QStringLiteral("Boule de feu")], num[QStringLiteral("Soins")]});
        data.character(QStringLiteral("BRUNE"), Dragons);
        data.character(QStringLiteral("CÉLIA"), Reve, {num[QStringLiteral("Brume")]});
    }

    // Shows the window with ALDO current, and so DRAGONS.
    fQUORV &showAldo()
    {
        fQUORV &f = show();
        click(1, QStringLiteral("ALDO"));
        return f;
    }

    // Every record of the catalogue, one line each, in a fixed order.
    QStringList records()
    {
        QStringList lines;
        QSqlQuery q(data.catalogue.database());
        q.exec(QStringLiteral("SELECT Num, Jeu, Nom FROM Quorv ORDER BY Num"));
        while (q.next())
            lines << QStringLiteral("sort %1|%2|%3")
                         .arg(q.value(0).toInt())
                         .arg(q.value(1).toString(), q.value(2).toString());
        q.exec(QStringLiteral("SELECT Perso, Jeu, Choisis FROM Personnages ORDER BY Perso"));
        while (q.next())
            lines << QStringLiteral("perso %1|%2|%3")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return lines;
    }

    // What the window shows: labels, caption, the four lists and their selections, and
    // the wall's note while there is one.
    QStringList shown()
    {
        fQUORV &f = *window;
        QStringList lines{QStringLiteral("L0 ") + ui(f).L[0]->text(),
                          QStringLiteral("L1 ") + ui(f).L[1]->text(),
                          QStringLiteral("caption ") + f.windowTitle()};
        for (int i = 0; i < 2; ++i) {
            lines << QStringLiteral("LM%1 ").arg(i) + items(ui(f).LM[i]).join(QLatin1Char('/'));
            lines << QStringLiteral("LS%1 ").arg(i) + items(ui(f).LS[i]).join(QLatin1Char('/'));
        }
        if (!f.note().isEmpty())
            lines << QStringLiteral("note ") + f.note();
        return lines;
    }

    static QStringList items(const QListView *list)
    {
        QStringList texts;
        for (int i = 0; i < rowsOf(list); ++i) {
            QString text = entryAt(list, i);
            if (const QVariant n = indexAt(list, i).data(Qt::UserRole); n.isValid())
                text += QLatin1Char('#') + QString::number(n.toInt());
            if (isSelectedAt(list, i))
                text += QLatin1Char('*');
            texts << text;
        }
        return texts;
    }

    // The names of a game list or character list, without the game of a character.
    QStringList names(int list)
    {
        QStringList texts;
        for (int i = 0; i < ui(*window).LM[list]->count(); ++i)
            texts << ui(*window).LM[list]->item(i)->text().section(QLatin1Char('\t'), 0, 0);
        return texts;
    }

    // Chooses the spell named name in LS(0), as a click does.
    void selectSpell(const QString &name)
    {
        SpellList *ls = ui(*window).LS[0];
        for (int i = 0; i < ls->count(); ++i) {
            if (ls->spellAt(i).name == name) {
                ls->scrollToRow(i);
                QTest::mouseClick(ls->viewport(), Qt::LeftButton, {}, ls->rowRect(i).center());
                return;
            }
        }
        QFAIL(qPrintable("no spell " + name));
    }

    QString padded(const QString &spell) const
    {
        return QStringLiteral("%1,").arg(num.value(spell), 4, 10, QLatin1Char('0'));
    }

    // The catalogue file and the window as they stand, to show later that a command
    // left both alone.
    struct State {
        QStringList records;
        QStringList shown;
    };

    State state() { return {records(), shown()}; }

    // Checks that neither the file nor the window changed since then.
    void expectUnchanged(const State &then)
    {
        QCOMPARE(records(), then.records);
        QCOMPARE(shown(), then.shown);
    }

    // Checks that the one box shown since the last call, which must be the only one,
    // is of kind with text and title.
    void expectOnlyBox(ScriptedDialogs::Kind kind, const QString &text, const QString &title)
    {
        const ScriptedDialogs::Box box = onlyBox();
        QCOMPARE(box.kind, kind);
        QCOMPARE(box.text, text);
        QCOMPARE(box.title, title);
    }

    // The one box shown since the last call, which must be the only one.
    ScriptedDialogs::Box onlyBox()
    {
        if (dialogs.shown.size() != 1) {
            QStringList texts;
            for (const auto &b : dialogs.shown)
                texts << b.title + QStringLiteral(": ") + b.text;
            qWarning("%d boxes: %s", int(dialogs.shown.size()),
                     qPrintable(texts.join(QStringLiteral(" | "))));
            return {ScriptedDialogs::Kind::Warning, QStringLiteral("<not one box>"), QString(),
                    QString()};
        }
        return dialogs.shown.takeFirst();
    }
};

} // namespace quorv::testing

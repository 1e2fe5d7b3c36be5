#pragma once

// The spell editor opened over the real main window and a real catalogue file, for
// the editor's test programs: the window's, and its formatting toolbar's. Header only.

#include "../support/window_harness.h"

#include "commands/bquorv.h"
#include "editor/fmodif.h"
#include "main_window/fquorv.h"
#include "shell/twips.h"

#include <QKeyEvent>
#include <QTest>
#include <QTextCursor>

#include <optional>

namespace quorv::testing
{

inline const QString Game = QStringLiteral("ARS MAGICA");

// abcd / efgh / ij: Arial 10 with "cd" bold; centred Courier New 10.5 italic with
// "gh" red; right-aligned Arial 10 underlined.
inline const QString Formatted = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
    "{\\f1\\fnil\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 ab\\b cd\\b0\\par\r\n"
    "\\pard\\qc\\i\\f1\\fs21 ef\\cf1 gh\\cf0\\i0\\par\r\n"
    "\\pard\\qr\\ul\\f0\\fs20 ij\\ulnone\\par\r\n}\r\n");

inline QString description(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                          "\\pard\\f0\\fs20 ") +
           text + QStringLiteral("\\par\r\n}\r\n");
}

struct Harness : quorv::testing::WindowHarness {
    fQUORV *main = nullptr;
    // The games whose spells were read again while the editor was open or closing.
    QStringList reloads;
    bool editorOpen = false;

    Harness()
    {
        show();
        main = window.get();
        QObject::connect(&session, &Session::gameRead, [this](const QString &jeu) {
            if (editorOpen)
                reloads.append(jeu);
        });
        // After the commands' own answer to the closing.
        QObject::connect(editor.get(), &fModif::closed, [this] { editorOpen = false; });
    }

    int spell(const QString &name, const QString &rtf, const QString &game = Game)
    {
        return data.catalogue.addSpell(game, name, rtf).valueOr(0);
    }

    void chooseGame(const QString &game = Game) { bQuorv::ChargerJeu(*main, services, game); }

    // Stores a spell of the game, loads the game in the main window and opens the
    // spell in the editor: the spell's number, or 0 when a step failed.
    int openStored(const QString &name, const QString &rtf)
    {
        const int num = spell(name, rtf);
        chooseGame();
        return open(num) ? num : 0;
    }

    // As the opening commands do: load, title, Ouvrir, then the main window hides.
    bool open(int num)
    {
        editor->Form_Load();
        editor->setWindowTitle(num < 0 ? QStringLiteral("Nouveau Sort")
                                       : QStringLiteral("Modification de Sort"));
        if (!editor->Ouvrir(main->currentGame(), QString::number(num)))
            return false;
        editorOpen = true;
        main->hide();
        return QTest::qWaitForWindowExposed(editor.get());
    }

    std::optional<Spell> stored(int num) { return data.catalogue.spell(num).valueOr(std::nullopt); }

    // The images of the toolbar shown, by index.
    QString shownImages() const
    {
        QStringList shown;
        for (int i = 0; i < 13; ++i)
            if (!ui(*editor).P[i]->isHidden())
                shown.append(QString::number(i));
        return shown.join(u' ');
    }

    void select(int start, int length)
    {
        ui(*editor).R->setSelStart(start);
        ui(*editor).R->setSelLength(length);
    }

    // Selects by document positions in one move, as a drag of the mouse ends.
    void selectAt(int start, int length)
    {
        QTextCursor c(ui(*editor).R->document());
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        ui(*editor).R->setTextCursor(c);
    }
};

// One key release, without the releases of the modifier keys that QTest adds.
inline void releaseKey(QWidget *w, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(w, &release);
}

inline QRect twips(const QWidget *w)
{
    return twipsGeometry(w).toRect();
}

} // namespace quorv::testing

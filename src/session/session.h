#pragma once

#include <QObject>
#include <QString>

namespace quorv
{

// What is current for the whole program: the game, the character, and the
// character's chosen-spell list as last read or written. The commands read and
// change it; the windows show it and keep nothing of it themselves.
class Session : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The current game; empty when there is none.
    const QString &game() const { return m_game; }
    // The current character; empty when there is none. Its game is the current one.
    const QString &character() const { return m_character; }
    // The current character's chosen-spell list as the window shows it, as last
    // read or written: a change of the known spells is written over that list
    // only, so that another user's change made meanwhile is kept.
    const QString &chosenRead() const { return m_chosenRead; }

    // Makes a game current (or none, with an empty name); the character is left as it is.
    void setGame(const QString &game);
    // Makes a character current by its name (or none), or gives the current one its
    // new name; the chosen list as read is left as it is.
    void setCharacter(const QString &name);
    void setChosenRead(const QString &chosen);
    // No character is current any more, and no chosen list is held for it: nothing
    // the user then does can write a list that was not read.
    void forgetCharacter();
    // Says that the current game's spells were just read, as a choice or a reload does.
    void noteGameRead() { emit gameRead(m_game); }

signals:
    void gameChanged(const QString &game);
    void characterChanged(const QString &name);
    // The spells of the game were read afresh, whether or not it was current before.
    void gameRead(const QString &game);

private:
    QString m_game;
    QString m_character;
    QString m_chosenRead;
};

} // namespace quorv

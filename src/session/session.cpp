/*
 * Keeps the current game, character and chosen list; setGame and setCharacter emit their signal
 * only when the value actually differs.
 */
#include "session/session.h"

namespace quorv
{

void Session::setGame(const QString &game)
{
    if (game == m_game)
        return;
    m_game = game;
    emit gameChanged(m_game);
}

void Session::setCharacter(const QString &name)
{
    if (name == m_character)
        return;
    m_character = name;
    emit characterChanged(m_character);
}

void Session::setChosenRead(const QString &chosen)
{
    m_chosenRead = chosen;
}

void Session::forgetCharacter()
{
    // Cleared first, so a slot on characterChanged finds no list left from the old character; it
    // is cleared even when no character was current and no signal follows.
    m_chosenRead.clear();
    setCharacter(QString());
}

} // namespace quorv

#pragma once

#include <QString>
#include <QStringList>

namespace quorv
{

// What a committed change of the catalogue touched, as the other programs sharing
// the catalogue learn it: on a server it travels as a short text with the change's
// commit; a file only tells that something changed (Everything).
struct CatalogueChange {
    enum class What : char {
        Spells = 'S',    // spells of one game (added, modified, renamed, deleted); name: the game,
                         // empty when not known
        Character = 'P', // a character added, renamed, deleted or taught; name: the character
        Game = 'J',      // a game added, renamed or deleted; name: the game
        Everything = '*',
    };
    What what = What::Everything;
    QString name;
    // The new name of a game or character renamed (empty for any other change).
    QString renamedTo;
    // The spell's number, when one spell changed and the journal says which (else 0).
    int num = 0;

    bool operator==(const CatalogueChange &) const = default;

    // The text sent with the change, and the change read back from one; a text that
    // is not one of ours is read as Everything. Names hold no tab (typed names are
    // single-line), so a tab separates the parts.
    QString text() const
    {
        return QChar(char(what)) + QLatin1Char('\t') + name + QLatin1Char('\t') + renamedTo;
    }
    static CatalogueChange fromText(const QString &text)
    {
        const QStringList parts = text.split(QLatin1Char('\t'));
        if (parts.size() != 3 || parts[0].size() != 1)
            return {};
        const char kind = parts[0].at(0).toLatin1();
        for (const What w : {What::Spells, What::Character, What::Game})
            if (kind == char(w))
                return {w, parts[1], parts[2]};
        return {};
    }
};

} // namespace quorv

#pragma once

#include "store/catalogue_change.h"
#include "store/result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace quorv
{
class Catalogue;
}

namespace quorv::table
{

// What a share shows: one character's known spells, or a whole game's.
struct ShareSubject {
    QString game;
    QString character; // empty: every spell of the game
    friend bool operator==(const ShareSubject &, const ShareSubject &) = default;
};

struct SharedSpell {
    int num = 0;
    QString name;
    QByteArray html; // the description, as the codec writes it (rtf_html_sink.h)
    friend bool operator==(const SharedSpell &, const SharedSpell &) = default;
};

// Everything a share's page holds, read at one moment.
struct ShareContent {
    ShareSubject subject;
    bool gone = false;         // the character or the game is no longer in the catalogue
    QList<SharedSpell> spells; // in the lists' order
    friend bool operator==(const ShareContent &, const ShareContent &) = default;
};

// Reads what a share shows. Descriptions already written as HTML are kept by the
// text of their RTF, so that a change of one spell writes one description again.
class ShareReader
{
public:
    Result<ShareContent> read(Catalogue &catalogue, const ShareSubject &subject);

    // A game or character renamed: the subject follows it when the change says so
    // (a server's), or, on a file that only says that something changed, when one
    // character of its game appeared as it vanished.
    Result<ShareSubject> follow(Catalogue &catalogue, const ShareSubject &subject,
                                const CatalogueChange &change);

private:
    QByteArray htmlOf(const QString &rtf);
    QHash<QString, QByteArray> m_html;
    QHash<QString, QStringList> m_charactersOfGame; // as last read, for follow()
};

} // namespace quorv::table

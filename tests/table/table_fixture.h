#pragma once

// A catalogue for the table's tests and benchmarks: the game ARCANES, its
// character MERLIN knowing every spell but the game's placeholder, with
// descriptions in bold, italics, colours, centred and bulleted (Symbol) paragraphs,
// and one spell whose name and description try to put a script in the page.

#include "richtext/rtf_bytes.h"
#include "store/catalogue.h"
#include "store/chosen_list.h"

#include <QList>
#include <QString>

namespace quorv::table_fixture
{

inline const QString kGame = QStringLiteral("ARCANES");
inline const QString kCharacter = QStringLiteral("MERLIN");
// The spell that tries to run in the page, and what it would leave if it ran.
inline const QString kHostileName =
    QStringLiteral("<img src=x onerror=\"window.quorvRan=1\">Piège");
inline const QString kHostileRtf = QStringLiteral(
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 <script>window.quorvRan=2</script> "
    "<a href=\"javascript:window.quorvRan=3\">lien</a> javascript:window.quorvRan=4 "
    "{\\field{\\*\\fldinst HYPERLINK \"javascript:window.quorvRan=5\"}{\\fldrslt cliquez}}"
    " \\u8217? fin\\par}");

inline QString spellName(int i)
{
    static const char *const words[] = {"Éclair", "Œil",  "Bouclier", "Flamme", "Brume",
                                        "Cœur",   "Lame", "Écho",     "Glace",  "Ombre"};
    return QStringLiteral("%1 %2 n%3")
        .arg(QString::fromUtf8(words[i % 10]), QString::fromUtf8(words[(i / 10) % 10]).toLower())
        .arg(i);
}

// A description: words of its own (mot<i>a, mot<i>b), bold, italic, a colour, a
// centred line, and a bulleted list whose bullets come from the Symbol font.
inline QString spellRtf(int i)
{
    return QStringLiteral(
               "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
               "{\\colortbl ;\\red200\\green0\\blue0;}"
               "\\pard\\f0\\fs20 Effet {\\b mot%1a} et {\\i mot%1b} {\\cf1 rouge%1}\\par"
               "\\pard\\qc centre%1\\par"
               "\\pard\\fi-360\\li720{\\f1\\'b7}\\tab puce%1\\par}")
        .arg(i);
}

// Makes the catalogue at path with count spells besides the hostile one; false when
// it cannot be written.
inline bool makeCatalogue(const QString &path, int count)
{
    Catalogue::setDescriptionText(plainTextOfStoredRtf);
    Catalogue catalogue;
    if (!catalogue.open(path))
        return false;
    if (!catalogue.addGame(kGame, QStringLiteral("{\\rtf1 vide\\par}")))
        return false;
    QList<int> known;
    for (int i = 0; i < count; ++i) {
        const Result<int> num = catalogue.addSpell(kGame, spellName(i), spellRtf(i));
        if (!num)
            return false;
        known << *num;
    }
    const Result<int> hostile = catalogue.addSpell(kGame, kHostileName, kHostileRtf);
    if (!hostile)
        return false;
    known << *hostile;
    return catalogue.addCharacter(kCharacter, kGame) &&
           catalogue.setChosen(kCharacter, buildChosenList(known));
}

// Adds a spell to the game and teaches it to the character, as QUORV's own
// window does (another connection than the table's).
inline bool teach(const QString &path, const QString &name, const QString &rtf)
{
    Catalogue::setDescriptionText(plainTextOfStoredRtf);
    Catalogue catalogue;
    if (!catalogue.open(path))
        return false;
    const Result<int> num = catalogue.addSpell(kGame, name, rtf);
    const Result<std::optional<QString>> chosen = catalogue.chosenOf(kCharacter);
    if (!num || !chosen || !*chosen)
        return false;
    return bool(catalogue.setChosen(kCharacter, **chosen + buildChosenList({*num})));
}

} // namespace quorv::table_fixture

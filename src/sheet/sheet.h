#pragma once

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>

class QTextDocument;

namespace quorv
{

// One known spell as the sheet shows it: its stored name and its stored
// description, an RTF document that begins with "{\rtf1".
struct SheetSpell {
    QString name;
    QString description;
};

// The character sheet ("Feuille"): a heading "JEU - PERSO" and, for each known
// spell, its name in bold 12-point type on a paragraph of its own followed by its
// description with the description's own fonts, colours and alignment.
//
// The sheet is defined by splicing RTF texts: the descriptions, without their
// opening "{\rtf1", are joined one after the other onto the sheet's own RTF, so
// their font and colour tables stand in the sheet's body. Stored descriptions
// rely on what that format shows, so the sheet built here is the document the
// splice-by-splice construction gives; it is built in one pass and loaded once.
// Works on RTF texts and QTextDocuments; knows no widget.
namespace sheet
{

// The family of the sheet's base font.
inline constexpr char BaseFamily[] = "verdana";

// The base font of the box that shows the sheet: font in bold "verdana", its
// size kept.
QFont baseFont(QFont font);

// Replaces doc's content by the heading: "GAME - CHARACTER" centred in 14-point
// type, then an empty left-aligned 8-point paragraph that the spells follow.
void writeHeading(QTextDocument *doc, const QString &game, const QString &character);

// A spell name as RTF text that shows it as typed: backslashes and braces
// escaped, characters beyond ASCII as \'hh (cp1252) or \uN? escapes.
QByteArray nameRtf(QStringView name);

// One splice: the sheet's RTF without its closing "}" CR LF, two line ends, the
// name's paragraph "\par\pard\plain\fs24\b NAME \plain\par" and the description
// without its first six characters.
QByteArray spliceSpell(QByteArrayView sheetRtf, QStringView name, QStringView description);

// The whole sheet as one RTF document, for a box whose base font is base
// (see baseFont()). Each description is read and written once, so the time
// is linear in the size of the sheet.
QByteArray composeRtf(const QFont &base, const QString &game, const QString &character,
                      const QList<SheetSpell> &spells);

// Builds the sheet in doc, whose default font becomes baseFont() of it.
void compose(QTextDocument *doc, const QString &game, const QString &character,
             const QList<SheetSpell> &spells);

// The same sheet built splice by splice: after the heading, each spell is
// spliced onto the RTF that the document gives, and the result read back into
// it. Every step re-reads the whole document, so the time grows with the square
// of the sheet's size. Kept as the reference that compose() is held against.
void composeStepByStep(QTextDocument *doc, const QString &game, const QString &character,
                       const QList<SheetSpell> &spells);

} // namespace sheet
} // namespace quorv

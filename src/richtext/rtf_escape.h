#pragma once

#include <QByteArray>
#include <QStringView>

// How text is written into RTF: the one place that escapes it, for the writer,
// the sheet's spell names and the bytes made of a document held as text.

namespace quorv::rtf
{

// Room that one UTF-16 unit may take once escaped: "\u-32768?" is 9 bytes, and a
// control word waiting for its delimiter adds a space.
inline constexpr qsizetype kRoomPerUnit = 10;

// \'hh: a byte of the document's code page.
char *putHex(char *p, unsigned char byte);
// \uN?: a UTF-16 unit as a signed 16-bit number, with "?" for readers that know no \u.
char *putUnicode(char *p, char16_t unit);

// Writes text at p, which has room for kRoomPerUnit bytes per unit of it, and
// returns where it ends. Braces and backslashes are escaped, a tab and a line
// separator become \tab and \line, other control characters are left out,
// characters outside ASCII become cp1252 bytes (\'hh) or \uN?. symbolFont: the
// code page of the Symbol font the text is in, whose characters are written as the
// glyph codes that draw them; 0 for any other font. needSpace says, on entry and
// on return, whether a control word is waiting for its delimiting space.
char *putText(char *p, QStringView text, int symbolFont, bool &needSpace);

// The text of one run in a plain font, as a whole piece of RTF (a control word it
// ends with has its delimiting space).
QByteArray escapedText(QStringView text);

} // namespace quorv::rtf

#include "sheet/sheet.h"

#include "richtext/codepages.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>

namespace quorv::sheet
{

namespace
{

// What the splice writes around each spell's name. The "\par" ends the sheet's
// last paragraph; the name stands on a paragraph of its own.
constexpr QByteArrayView SpellBreak = "\r\n\r\n\\par";
constexpr QByteArrayView NameOpen = "\\pard\\plain\\fs16\\b ";
constexpr QByteArrayView NameClose = " \\plain\\par";
// Clears the character formatting that the text before left set.
constexpr QByteArrayView Plain = "\\plain";
// A description loses its opening "{\rtf1"; a written document ends in "}" CR LF.
constexpr qsizetype RtfOpenLength = 6;
constexpr QByteArrayView RtfOpen = "{\\rtf1";
constexpr qsizetype DocumentEndLength = 3;

void appendHex(QByteArray &out, unsigned char b)
{
    static const char hex[] = "0123456789abcdef";
    out.append("\\'").append(hex[b >> 4]).append(hex[b & 15]);
}

void appendUnicode(QByteArray &out, char16_t c)
{
    out.append("\\u").append(QByteArray::number(int(static_cast<std::int16_t>(c)))).append('?');
}

// The body of a document the writer wrote: without "{\rtf1" and without "}" CR LF.
QByteArrayView writtenBody(const QByteArray &written)
{
    return QByteArrayView(written).sliced(RtfOpenLength,
                                          written.size() - RtfOpenLength - DocumentEndLength);
}

} // namespace

QFont baseFont(QFont font)
{
    font.setFamilies({QString::fromLatin1(BaseFamily)});
    font.setBold(true);
    return font;
}

void writeHeading(QTextDocument *doc, const QString &game, const QString &character)
{
    // The heading's text and its line break, with the line ends a box's plain
    // text takes (CR LF, CR or LF break paragraphs; a vertical tab breaks a line).
    QString text = game + QStringLiteral(" - ") + character;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\v', QChar::LineSeparator);
    doc->setPlainText(text + u'\n');

    // The whole text centred at 14 points.
    QTextCursor all(doc);
    all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    QTextCharFormat heading;
    heading.setFontPointSize(14);
    all.mergeCharFormat(heading);

    // From the heading's line break to the end: left-aligned at 8 points. The
    // selection starts on the heading's paragraph break, which does not carry
    // the alignment to the heading: that stays centred.
    const QTextBlock last = doc->lastBlock();
    QTextCursor tail(doc);
    tail.setPosition(last.position() - 1);
    tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextCharFormat small;
    small.setFontPointSize(8);
    tail.mergeCharFormat(small);
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    QTextCursor(last).mergeBlockFormat(left);
}

QByteArray nameRtf(QStringView name)
{
    QByteArray out;
    out.reserve(name.size() + 8);
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c >= 0x20 && c < 0x80) {
            if (c == u'\\' || c == u'{' || c == u'}')
                out.append('\\');
            out.append(char(c));
        } else if (c == u'\t') {
            out.append("\\tab ");
        } else if (c < 0x20) {
            continue; // no place in a paragraph's text
        } else if (const unsigned char b = codepage::toAnsi(c)) {
            appendHex(out, b);
        } else {
            appendUnicode(out, c);
        }
    }
    return out;
}

QByteArray rtfBytes(QStringView rtf)
{
    QByteArray out;
    out.reserve(rtf.size());
    for (const QChar qc : rtf) {
        const char16_t c = qc.unicode();
        if (c < 0x80)
            out.append(char(c));
        else if (const unsigned char b = codepage::toAnsi(c))
            out.append(char(b));
        else
            appendUnicode(out, c);
    }
    return out;
}

QByteArray spliceSpell(QByteArrayView sheetRtf, QStringView name, QStringView description)
{
    QByteArray out;
    out.reserve(sheetRtf.size() + name.size() + description.size() + 64);
    out.append(sheetRtf.first(qMax<qsizetype>(0, sheetRtf.size() - DocumentEndLength)));
    out.append(SpellBreak).append(NameOpen).append(nameRtf(name)).append(NameClose);
    if (description.size() > RtfOpenLength)
        out.append(rtfBytes(description.sliced(RtfOpenLength)));
    return out;
}

// Splice by splice, every spell but the last is read back into the document
// and written again before the next one is joined: from then on its text says
// every format in full (its fonts and sizes resolved against the box's base
// font), and what follows it starts from the state that the written document
// ends in. The one-pass text gives each such spell the same treatment alone:
// its name paragraph and description are read and written once, on their own,
// and the written body is joined in. A writer's body starts with "\pard" and
// names the font and size of its first run; "\plain" before it clears what the
// previous spell left set. The body ends as a written sheet does, so the next
// "\par" finds the same paragraph and character state as a splice would, and
// every body's font 0 is the name's, the base font, which "\plain" falls back
// to. The last spell is joined as it is stored, as the last splice does.
// One difference remains, on purpose: a description (but the last) that uses
// font or colour numbers its own tables do not define gets no font or colour
// for them here, where the splices would give it whatever those numbers mean
// in the sheet written so far. RichEdit and the spell editor write no such text.
QByteArray composeRtf(const QFont &base, const QString &game, const QString &character,
                      const QList<SheetSpell> &spells)
{
    QTextDocument heading;
    heading.setDefaultFont(base);
    writeHeading(&heading, game, character);
    QByteArray out = RtfWriter::write(&heading);
    if (spells.isEmpty())
        return out;

    qsizetype size = out.size();
    for (const SheetSpell &spell : spells)
        size += spell.description.size() + spell.name.size() * 2 + 256;
    out.reserve(size);
    out.chop(DocumentEndLength);

    QTextDocument piece;
    piece.setDefaultFont(base);
    QByteArray text;
    for (qsizetype i = 0; i + 1 < spells.size(); ++i) {
        const SheetSpell &spell = spells.at(i);
        text.clear();
        text.append(RtfOpen).append(NameOpen).append(nameRtf(spell.name)).append(NameClose);
        if (spell.description.size() > RtfOpenLength)
            text.append(rtfBytes(QStringView(spell.description).sliced(RtfOpenLength)));
        RtfReader::read(text, &piece);
        const QByteArray written = RtfWriter::write(&piece);
        out.append(SpellBreak).append(Plain).append(writtenBody(written));
    }
    const SheetSpell &last = spells.constLast();
    out.append(SpellBreak).append(NameOpen).append(nameRtf(last.name)).append(NameClose);
    if (last.description.size() > RtfOpenLength)
        out.append(rtfBytes(QStringView(last.description).sliced(RtfOpenLength)));
    return out;
}

void compose(QTextDocument *doc, const QString &game, const QString &character,
             const QList<SheetSpell> &spells)
{
    const QFont base = baseFont(doc->defaultFont());
    doc->setDefaultFont(base);
    if (spells.isEmpty())
        writeHeading(doc, game, character);
    else
        RtfReader::read(composeRtf(base, game, character, spells), doc);
}

void composeStepByStep(QTextDocument *doc, const QString &game, const QString &character,
                       const QList<SheetSpell> &spells)
{
    doc->setDefaultFont(baseFont(doc->defaultFont()));
    writeHeading(doc, game, character);
    for (const SheetSpell &spell : spells)
        RtfReader::read(spliceSpell(RtfWriter::write(doc), spell.name, spell.description), doc);
}

} // namespace quorv::sheet

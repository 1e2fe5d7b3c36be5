#include "sheet/sheet.h"

#include "richtext/rtf_bytes.h"
#include "richtext/rtf_escape.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>


namespace quorv::sheet
{

namespace
{

// What the splice writes around each spell's name. The "\par" ends the sheet's
// last paragraph; the name stands on a paragraph of its own. Its 12 points are the
// most a description's text takes without a size of its own (the box's and RTF's
// default), so that no name stands smaller than the text it heads.
constexpr QByteArrayView SpellBreak = "\r\n\r\n\\par";
constexpr QByteArrayView NameOpen = "\\pard\\plain\\fs24\\b ";
constexpr QByteArrayView NameClose = " \\plain\\par";
// Clears the character formatting that the text before left set.
constexpr QByteArrayView Plain = "\\plain";
// A description loses its opening "{\rtf1"; a written document ends in "}" CR LF.
constexpr qsizetype RtfOpenLength = 6;
constexpr QByteArrayView RtfOpen = "{\\rtf1";
constexpr qsizetype DocumentEndLength = 3;

// The body of a document the writer wrote: without "{\rtf1" and without "}" CR LF.
QByteArrayView writtenBody(const QByteArray &written)
{
    return QByteArrayView(written).sliced(RtfOpenLength,
                                          written.size() - RtfOpenLength - DocumentEndLength);
}

// The font and colour tables that the writer gives the sheet written so far:
// every font and colour in the order in which the sheet first uses them. They
// are kept as a small document of empty paragraphs, one for each format that
// brings a new font or colour, which the writer numbers as it would number the
// whole sheet.
class SheetTables
{
public:
    explicit SheetTables(const QFont &base) : m_cursor(&m_doc) { m_doc.setDefaultFont(base); }

    // Notes the fonts and colours of doc, in the order the writer meets them.
    void note(const QTextDocument &doc)
    {
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            bool any = false;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().isValid()) {
                    note(it.fragment().charFormat());
                    any = true;
                }
            }
            if (!any)
                note(b.charFormat());
        }
    }

    // The header of a document written with these tables: its opening, the
    // tables and the view words that end it. Just the opening if the writer
    // ends its header otherwise.
    const QByteArray &header()
    {
        if (m_changed) {
            const QByteArray written = RtfWriter::write(&m_doc);
            static constexpr QByteArrayView HeaderEnd = "\\viewkind4\\uc1";
            // The body holds no text, so the last of these ends the header.
            const qsizetype end = written.lastIndexOf(HeaderEnd);
            m_header = end < 0 ? RtfOpen.toByteArray() : written.first(end + HeaderEnd.size());
            m_changed = false;
        }
        return m_header;
    }

private:
    void note(const QTextCharFormat &f)
    {
        bool fresh = false;
        const QStringList families = f.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? QString() : families.first();
        if (!m_families.contains(family)) {
            m_families.insert(family);
            fresh = true;
        }
        for (const auto property : {QTextFormat::ForegroundBrush, QTextFormat::BackgroundBrush}) {
            const QBrush brush = f.brushProperty(property);
            if (f.hasProperty(property) && brush.style() != Qt::NoBrush &&
                !m_colors.contains(brush.color().rgb() & 0xFFFFFF)) {
                m_colors.insert(brush.color().rgb() & 0xFFFFFF);
                fresh = true;
            }
        }
        if (!fresh)
            return;
        if (m_changed || !m_header.isEmpty() || m_noted)
            m_cursor.insertBlock(QTextBlockFormat(), f);
        else
            m_cursor.setBlockCharFormat(f);
        m_noted = true;
        m_changed = true;
    }

    QTextDocument m_doc;
    QTextCursor m_cursor;
    QSet<QString> m_families;
    QSet<QRgb> m_colors;
    QByteArray m_header;
    bool m_noted = false;
    bool m_changed = true;
};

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
    return rtf::escapedText(name);
}

QByteArray spliceSpell(QByteArrayView sheetRtf, QStringView name, QStringView description)
{
    QByteArray out;
    out.reserve(sheetRtf.size() + name.size() + description.size() + 64);
    out.append(sheetRtf.first(qMax<qsizetype>(0, sheetRtf.size() - DocumentEndLength)));
    out.append(SpellBreak).append(NameOpen).append(nameRtf(name)).append(NameClose);
    if (description.size() > RtfOpenLength)
        out.append(toRtfBytes(description.sliced(RtfOpenLength)));
    return out;
}

// Splice by splice, every spell but the last is read back into the document
// and written again before the next one is joined: from then on its text says
// every format in full (its fonts and sizes resolved against the box's base
// font), and what follows it starts from the state that the written document
// ends in. The one-pass text gives each such spell the same treatment alone:
// its name paragraph and description are read and written once, on their own
// after the font and colour tables of the sheet so far (a description that
// uses numbers its own tables do not define finds there what the splices give
// them), and the written body is joined in. A writer's body starts with "\pard" and
// names the font and size of its first run; "\plain" before it clears what the
// previous spell left set. The body ends as a written sheet does, so the next
// "\par" finds the same paragraph and character state as a splice would, and
// every body's font 0 is the name's, the base font, which "\plain" falls back
// to. The last spell is joined as it is stored, as the last splice does, after
// the tables of the sheet so far.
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

    SheetTables tables(base);
    tables.note(heading);
    QTextDocument piece;
    piece.setDefaultFont(base);
    QByteArray text;
    for (qsizetype i = 0; i + 1 < spells.size(); ++i) {
        const SheetSpell &spell = spells.at(i);
        text.clear();
        text.append(tables.header());
        text.append(NameOpen).append(nameRtf(spell.name)).append(NameClose);
        if (spell.description.size() > RtfOpenLength)
            text.append(toRtfBytes(QStringView(spell.description).sliced(RtfOpenLength)));
        RtfReader::read(text, &piece);
        tables.note(piece);
        const QByteArray written = RtfWriter::write(&piece);
        out.append(SpellBreak).append(Plain).append(writtenBody(written));
    }
    const SheetSpell &last = spells.constLast();
    // The tables come after the break, whose paragraph takes the format of the
    // text before it in that text's own numbering.
    out.append(SpellBreak).append(QByteArrayView(tables.header()).sliced(RtfOpenLength));
    out.append(NameOpen).append(nameRtf(last.name)).append(NameClose);
    if (last.description.size() > RtfOpenLength)
        out.append(toRtfBytes(QStringView(last.description).sliced(RtfOpenLength)));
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

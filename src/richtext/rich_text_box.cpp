#include "richtext/rich_text_box.h"

#include "richtext/codepages.h"
#include "richtext/rich_format.h"
#include "richtext/rtf_bytes.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <vector>

namespace quorv
{

namespace
{

// The document stores a soft line break as QChar::LineSeparator. Text() and setText() convert it
// to and from this character.
constexpr QChar VerticalTab = u'\v';

// SelAlignment: the control knows no justified paragraphs and reads them as left.
int controlAlignment(const QTextBlockFormat &f)
{
    // There is no justified code for the control, so justified reads as code 0.
    const int code = richformat::alignmentCode(f.alignment());
    return code == richformat::Justified ? richformat::Left : code;
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false); // pasted HTML would bring formats RTF cannot say
    // Both signals reach noteSelection, which emits selChange only when the anchor or position
    // actually changed, so one move gives one signal.
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextBox::noteSelection);
    connect(this, &QTextEdit::selectionChanged, this, &RichTextBox::noteSelection);
}

void RichTextBox::noteSelection()
{
    const QTextCursor c = textCursor();
    // Both fields start at -1, so the first call always emits.
    if (c.anchor() == m_lastAnchor && c.position() == m_lastPosition)
        return;
    m_lastAnchor = c.anchor();
    m_lastPosition = c.position();
    emit selChange();
}

QString RichTextBox::Text() const
{
    QString out;
    // characterCount counts one separator per block, the final one included; blockCount leaves
    // room for the second character of each CR LF.
    out.reserve(document()->characterCount() + document()->blockCount());
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin())
            out.append(u"\r\n");
        QString text = b.text();
        text.replace(QChar::LineSeparator, VerticalTab);
        out.append(text);
    }
    return out;
}

void RichTextBox::setText(const QString &text)
{
    QString normal = text;
    // CR LF must become LF before lone CRs are replaced; in the other order each CR LF would give
    // two breaks and an empty paragraph.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    normal.replace(VerticalTab, QChar::LineSeparator);
    setPlainText(normal);
    // Records the new caret and emits selChange if it differs from the last one noted.
    noteSelection();
}

QByteArray RichTextBox::TextRTFBytes() const
{
    return RtfWriter::write(document());
}

QString RichTextBox::TextRTF() const
{
    // Each byte the writer gives becomes the character of the same value (0..255).
    return QString::fromLatin1(TextRTFBytes());
}

void RichTextBox::setTextRTF(const QByteArray &rtf)
{
    // Input that is not RTF, the empty input included, goes in as plain text, one Latin-1
    // character per byte.
    if (!RtfReader::looksLikeRtf(rtf)) {
        setText(QString::fromLatin1(rtf));
        return;
    }
    RtfReader::read(rtf, document());
    setTextCursor(QTextCursor(document()));
    noteSelection();
}

void RichTextBox::setTextRTF(const QString &rtf)
{
    setTextRTF(toRtfBytes(rtf));
}

int RichTextBox::toBoxPosition(int documentPosition) const
{
    // Each paragraph break before the position counts twice in the plain text.
    const QTextBlock b = document()->findBlock(documentPosition);
    // Example: with paragraphs "ab" and "cd", document position 3 (the c) lies in block 1 and
    // gives 4, c's index in "ab\r\ncd". A position past the end finds no block, so the last
    // block's number is used.
    return documentPosition + (b.isValid() ? b.blockNumber() : document()->blockCount() - 1);
}

int RichTextBox::toDocumentPosition(int boxPosition) const
{
    int boxStart = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int length = b.length() - 1; // without the block separator
        // Example with "ab" and "cd": box 3, between CR and LF, is at most 0 + 2 + 1, so it maps
        // to document 2, the end of "ab". Box 4 reaches block 1 with boxStart 4 and maps to 3. The
        // last block clamps any larger position.
        if (boxPosition <= boxStart + length + 1 || !b.next().isValid())
            return b.position() + qBound(0, boxPosition - boxStart, length);
        boxStart += length + 2;
    }
    return 0;
}

int RichTextBox::boxLength() const
{
    // Example: "ab" and "cd" give characterCount 6; 6 - 1 + 2 - 1 = 6 = length of "ab\r\ncd".
    return document()->characterCount() - 1 + document()->blockCount() - 1;
}

int RichTextBox::SelStart() const
{
    return toBoxPosition(textCursor().selectionStart());
}

int RichTextBox::SelLength() const
{
    const QTextCursor c = textCursor();
    // Both ends are converted, so each break inside the selection counts two.
    return toBoxPosition(c.selectionEnd()) - toBoxPosition(c.selectionStart());
}

void RichTextBox::select(int start, int end)
{
    QTextCursor c(document());
    c.setPosition(toDocumentPosition(start));
    // When end equals start there is no KeepAnchor step, so the selection stays empty.
    if (end != start)
        c.setPosition(toDocumentPosition(end), QTextCursor::KeepAnchor);
    setTextCursor(c);
    noteSelection();
}

void RichTextBox::setSelStart(int start)
{
    start = qBound(0, start, boxLength());
    select(start, start);
}

void RichTextBox::setSelLength(int length)
{
    const int start = SelStart();
    // A negative length counts as 0, and the end is clamped to the box length.
    select(start, qBound(start, start + qMax(length, 0), boxLength()));
}

// Reads get() on every fragment that overlaps the selection and gives nullopt at the first value
// that differs. Fragments that only touch the selection's edges are skipped.
template <typename T, typename Get> std::optional<T> RichTextBox::uniform(Get get) const
{
    const QTextCursor c = textCursor();
    const QFont base = document()->defaultFont();
    if (!c.hasSelection())
        return get(c.charFormat(), base);
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    std::optional<T> value;
    // Starts at the block that holds the start and stops at the first block beginning at or past
    // the end.
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() < end;
         b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() + f.length() <= start || f.position() >= end)
                continue;
            const T v = get(f.charFormat(), base);
            if (!value)
                value = v;
            else if (!(*value == v))
                return std::nullopt;
        }
    }
    if (!value) // only paragraph breaks selected: the format they carry
        return get(c.charFormat(), base);
    return value;
}

std::optional<QString> RichTextBox::SelFontName() const
{
    return uniform<QString>(richformat::family);
}
std::optional<double> RichTextBox::SelFontSize() const
{
    return uniform<double>(richformat::pointSize);
}
std::optional<bool> RichTextBox::SelBold() const
{
    return uniform<bool>(richformat::bold);
}
std::optional<bool> RichTextBox::SelItalic() const
{
    return uniform<bool>(richformat::italic);
}
std::optional<bool> RichTextBox::SelUnderline() const
{
    return uniform<bool>(richformat::underline);
}

std::optional<int> RichTextBox::SelAlignment() const
{
    const auto [first, last] = selectedBlocks();
    const int value = controlAlignment(first.blockFormat());
    // Paragraphs share their formats: each one is looked at once.
    int sameAs = first.blockFormatIndex();
    for (QTextBlock b = first; b.isValid() && b != last;) {
        b = b.next();
        if (!b.isValid() || b.blockFormatIndex() == sameAs)
            continue;
        if (controlAlignment(b.blockFormat()) != value)
            return std::nullopt;
        sameAs = b.blockFormatIndex();
    }
    return value;
}

SelectionFormat RichTextBox::SelFormat() const
{
    // Alignment comes from SelAlignment; the five character values come from one pass over the
    // fragments.
    SelectionFormat out;
    out.alignment = SelAlignment();
    const QTextCursor c = textCursor();
    const QFont base = document()->defaultFont();
    auto readAll = [&](const QTextCharFormat &f) {
        out.fontName = richformat::family(f, base);
        out.fontSize = richformat::pointSize(f, base);
        out.bold = richformat::bold(f, base);
        out.italic = richformat::italic(f, base);
        out.underline = richformat::underline(f, base);
    };
    if (!c.hasSelection()) {
        readAll(c.charFormat());
        return out;
    }
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    bool first = true;
    // Each value is dropped at its first difference; mixed counts them.
    int mixed = 0;
    // Fragments share their formats: each format of the document is read once.
    std::vector<bool> seen;
    // Once a value has been reset it never counts again, so mixed counts each of the five values
    // at most once. At 5 every value is known to be mixed and both loops stop.
    auto follow = [&mixed]<typename T>(std::optional<T> &value, const T &v) {
        if (value && !(*value == v)) {
            value.reset();
            ++mixed;
        }
    };
    for (QTextBlock b = document()->findBlock(start); b.isValid() && mixed < 5; b = b.next()) {
        const int blockStart = b.position();
        if (blockStart >= end)
            break;
        // Within a paragraph that the selection covers, every fragment is selected:
        // positions are looked up only in the first and the last paragraph.
        const bool whole = blockStart >= start && blockStart + b.length() - 1 <= end;
        for (auto it = b.begin(); !it.atEnd() && mixed < 5; ++it) {
            const QTextFragment frag = it.fragment();
            if (!whole && (frag.position() + frag.length() <= start || frag.position() >= end))
                continue;
            const int index = frag.charFormatIndex();
            // A negative index is not remembered, so such a fragment is read every time.
            if (index >= 0) {
                const auto at = static_cast<size_t>(index);
                if (at < seen.size() && seen[at])
                    continue;
                if (at >= seen.size())
                    seen.resize(at + 1);
                seen[at] = true;
            }
            const QTextCharFormat f = frag.charFormat();
            // The first fragment fills all five values; later ones can only clear them.
            if (first) {
                readAll(f);
                first = false;
                continue;
            }
            follow(out.fontName, richformat::family(f, base));
            follow(out.fontSize, richformat::pointSize(f, base));
            follow(out.bold, richformat::bold(f, base));
            follow(out.italic, richformat::italic(f, base));
            follow(out.underline, richformat::underline(f, base));
        }
    }
    if (first) // only paragraph breaks selected: the format they carry
        readAll(c.charFormat());
    return out;
}

std::pair<QTextBlock, QTextBlock> RichTextBox::selectedBlocks() const
{
    const QTextCursor c = textCursor();
    QTextBlock first = document()->findBlock(c.selectionStart());
    const QTextBlock last = document()->findBlock(c.selectionEnd());
    // A selection that begins on a paragraph's break and goes on does not
    // reach that paragraph: the sheet's tail format leaves its heading centred.
    if (first != last && c.selectionStart() == first.position() + first.length() - 1)
        first = first.next();
    return {first, last};
}

void RichTextBox::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor c = textCursor();
    c.mergeCharFormat(format); // no selection: the caret's format for what is typed next
    setTextCursor(c);
}

void RichTextBox::setSelFontName(const QString &name)
{
    QTextCharFormat f;
    f.setFontFamilies({name});
    mergeFormat(f);
}

void RichTextBox::setSelFontSize(double points)
{
    // Zero, negative values and NaN are ignored; NaN fails the comparison.
    if (!(points > 0))
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(f);
}

void RichTextBox::setSelBold(bool on)
{
    QTextCharFormat f;
    // An explicit Normal weight overrides a bold base font, so turning bold off holds even when
    // the base is bold.
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(f);
}

void RichTextBox::setSelItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeFormat(f);
}

void RichTextBox::setSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeFormat(f);
}

void RichTextBox::setSelAlignment(int alignment)
{
    QTextBlockFormat f;
    // The control offers left, right and centre only.
    f.setAlignment(richformat::alignmentOf(alignment == richformat::Justified ? 0 : alignment));
    const auto [first, last] = selectedBlocks();
    QTextCursor c(document());
    // The cursor runs from the first block's start to the last block's start; mergeBlockFormat
    // reaches every block it touches, the last one included.
    c.setPosition(first.position());
    c.setPosition(last.position(), QTextCursor::KeepAnchor);
    c.mergeBlockFormat(f);
}

void RichTextBox::setSelColor(const QColor &color)
{
    QTextCharFormat f;
    f.setForeground(color);
    mergeFormat(f);
}

void RichTextBox::setSelColorBgr(quint32 bgr)
{
    // Example: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    setSelColor(QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
}

void RichTextBox::setBaseFontName(const QString &name)
{
    // The change starts from the current widget font, so the font's other attributes stay.
    QFont f = font();
    f.setFamilies({name});
    useBaseFont(f);
}

void RichTextBox::setBaseFontBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    useBaseFont(f);
}

void RichTextBox::setBaseFontSize(double points)
{
    if (!(points > 0))
        return;
    QFont f = font();
    f.setPointSizeF(points);
    useBaseFont(f);
}

void RichTextBox::useBaseFont(const QFont &font)
{
    // The widget's font and the document's default stay one: text without a font
    // of its own shows in it and is written in it.
    setFont(font);
    document()->setDefaultFont(font);
}

std::unique_ptr<QTextDocument> RichTextBox::selectionDocument() const
{
    auto doc = std::make_unique<QTextDocument>();
    // The base font is copied so that text without a font of its own prints as the box shows it.
    doc->setDefaultFont(document()->defaultFont());
    const QTextCursor c = textCursor();
    if (c.hasSelection())
        QTextCursor(doc.get()).insertFragment(c.selection());
    else
        QTextCursor(doc.get()).insertFragment(QTextDocumentFragment(document()));
    return doc;
}

void RichTextBox::SelPrint(QPagedPaintDevice *device) const
{
    if (!device)
        return;
    // The temporary document is printed and then destroyed with the unique_ptr.
    selectionDocument()->print(device);
}

QString RichTextBox::drawnAtCaret(const QString &typed) const
{
    const QString family = richformat::family(textCursor().charFormat(), document()->defaultFont());
    if (!codepage::isSymbolFontName(family))
        return typed;
    // With no charset the name decides: Wingdings, Symbol, or SymbolBytes for other symbol names.
    // SymbolBytes decodes each byte as itself, so the text comes back unchanged.
    const int cp = codepage::forFont(family, 0);
    // A key gives a character of the font's code page; the glyph of that code
    // is what shows. Characters beyond one byte have no key code there.
    QString drawn;
    drawn.reserve(typed.size());
    for (const QChar c : typed) {
        // Only characters 0x20..0xFF have a key code in the font's page; all others are appended
        // as they are.
        if (c.unicode() >= 0x20 && c.unicode() <= 0xFF) {
            const char byte = char(c.unicode());
            codepage::decode(cp, QByteArrayView(&byte, 1), drawn);
            if (drawn.endsWith(QChar(QChar::ReplacementCharacter)))
                drawn.back() = c; // no glyph there: the character stays itself
        } else {
            drawn.append(c);
        }
    }
    return drawn;
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Only printable text typed without Ctrl, Alt or Meta is remapped; shortcuts and control keys
    // go to QTextEdit.
    if (!isReadOnly() && !typed.isEmpty() && typed.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QString drawn = drawnAtCaret(typed);
        // When the font remaps nothing, QTextEdit handles the key as usual.
        if (drawn != typed) {
            QTextCursor c = textCursor();
            // insertText replaces any selection and gives the text the cursor's character format,
            // so it stays in the symbol font.
            c.insertText(drawn);
            setTextCursor(c);
            ensureCursorVisible();
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void RichTextBox::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText() && !isReadOnly()) {
        const QString text = source->text();
        const QString drawn = drawnAtCaret(text);
        // As with typing, text the caret's font leaves unchanged takes QTextEdit's own paste path.
        if (drawn != text) {
            QTextCursor c = textCursor();
            c.insertText(drawn);
            setTextCursor(c);
            ensureCursorVisible();
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}

void RichTextBox::keyReleaseEvent(QKeyEvent *event)
{
    QTextEdit::keyReleaseEvent(event);
    // Auto-repeat releases are skipped, so each physical release emits one keyUp.
    if (!event->isAutoRepeat())
        emit keyUp(event->key(), event->modifiers());
}

} // namespace quorv

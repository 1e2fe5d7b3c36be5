#include "richtext/rtf_reader.h"

#include "richtext/codepages.h"
#include "richtext/rtf_tokenizer.h"

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorv
{

namespace
{

enum class Kw : std::uint8_t {
    Unknown,
    // document
    Ansi,
    AnsiCpg,
    Pc,
    Pca,
    Mac,
    Deff,
    Uc,
    U,
    // destinations
    FontTable,
    ColorTable,
    SkipDest,
    // font and colour tables
    F,
    FCharset,
    Cpg,
    Red,
    Green,
    Blue,
    // character formatting
    Plain,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Fs,
    Cf,
    Highlight,
    // paragraph formatting
    Pard,
    Ql,
    Qr,
    Qc,
    Qj,
    Li,
    Ri,
    Fi,
    // breaks and special characters
    Par,
    ViewKind,
    Line,
    Tab,
    Cell,
    Char,
};

struct KwEntry {
    Kw kw;
    char16_t ch = 0; // for Kw::Char
};

const std::unordered_map<std::string_view, KwEntry> &keywords()
{
    static const std::unordered_map<std::string_view, KwEntry> table = [] {
        std::unordered_map<std::string_view, KwEntry> t{
            {"ansi", {Kw::Ansi}},
            {"ansicpg", {Kw::AnsiCpg}},
            {"pc", {Kw::Pc}},
            {"pca", {Kw::Pca}},
            {"mac", {Kw::Mac}},
            {"deff", {Kw::Deff}},
            {"uc", {Kw::Uc}},
            {"u", {Kw::U}},
            {"fonttbl", {Kw::FontTable}},
            {"colortbl", {Kw::ColorTable}},
            {"f", {Kw::F}},
            {"fcharset", {Kw::FCharset}},
            {"cpg", {Kw::Cpg}},
            {"red", {Kw::Red}},
            {"green", {Kw::Green}},
            {"blue", {Kw::Blue}},
            {"plain", {Kw::Plain}},
            {"b", {Kw::B}},
            {"i", {Kw::I}},
            {"ulnone", {Kw::UlNone}},
            {"strike", {Kw::Strike}},
            {"striked", {Kw::Strike}},
            {"fs", {Kw::Fs}},
            {"cf", {Kw::Cf}},
            {"highlight", {Kw::Highlight}},
            {"cb", {Kw::Highlight}},
            {"pard", {Kw::Pard}},
            {"ql", {Kw::Ql}},
            {"qr", {Kw::Qr}},
            {"qc", {Kw::Qc}},
            {"qj", {Kw::Qj}},
            {"qd", {Kw::Qj}},
            {"li", {Kw::Li}},
            {"lin", {Kw::Li}},
            {"ri", {Kw::Ri}},
            {"rin", {Kw::Ri}},
            {"fi", {Kw::Fi}},
            {"par", {Kw::Par}},
            {"viewkind", {Kw::ViewKind}},
            {"sect", {Kw::Par}},
            {"page", {Kw::Par}},
            {"row", {Kw::Par}},
            {"line", {Kw::Line}},
            {"tab", {Kw::Tab}},
            {"cell", {Kw::Cell}},
            {"nestcell", {Kw::Cell}},
            {"emdash", {Kw::Char, 0x2014}},
            {"endash", {Kw::Char, 0x2013}},
            {"bullet", {Kw::Char, 0x2022}},
            {"lquote", {Kw::Char, 0x2018}},
            {"rquote", {Kw::Char, 0x2019}},
            {"ldblquote", {Kw::Char, 0x201C}},
            {"rdblquote", {Kw::Char, 0x201D}},
            {"emspace", {Kw::Char, 0x2003}},
            {"enspace", {Kw::Char, 0x2002}},
            {"qmspace", {Kw::Char, 0x2005}},
            {"zwj", {Kw::Char, 0x200D}},
            {"zwnj", {Kw::Char, 0x200C}},
            {"zwbo", {Kw::Char, 0x200B}},
            {"ltrmark", {Kw::Char, 0x200E}},
            {"rtlmark", {Kw::Char, 0x200F}},
        };
        // Underline styles all read as underline; the reader keeps no style.
        for (const char *w : {"ul", "ulw", "uld", "uldb", "ulth", "uldash", "uldashd", "uldashdd",
                              "ulwave", "ulhwave", "ululdbwave", "ulthd", "ulthdash", "ulthdashd",
                              "ulthdashdd", "ulthldash", "ulldash"})
            t.emplace(w, KwEntry{Kw::Ul});
        // Groups whose content is never text of the document.
        for (const char *w : {"info",
                              "stylesheet",
                              "pict",
                              "object",
                              "header",
                              "headerl",
                              "headerr",
                              "headerf",
                              "footer",
                              "footerl",
                              "footerr",
                              "footerf",
                              "fldinst",
                              "pn",
                              "pntxta",
                              "pntxtb",
                              "listtable",
                              "listoverridetable",
                              "filetbl",
                              "revtbl",
                              "rsidtbl",
                              "xmlnstbl",
                              "footnote",
                              "annotation",
                              "atnid",
                              "atnauthor",
                              "atndate",
                              "atnref",
                              "comment",
                              "xe",
                              "tc",
                              "tcn",
                              "bkmkstart",
                              "bkmkend",
                              "themedata",
                              "colorschememapping",
                              "datastore",
                              "latentstyles",
                              "generator",
                              "userprops",
                              "docvar",
                              "nonshppict",
                              "shppict",
                              "shp",
                              "shpinst",
                              "mmathPr",
                              "fontemb",
                              "fontfile",
                              "objdata",
                              "template",
                              "private",
                              "pgdsctbl",
                              "keywords",
                              "title",
                              "subject",
                              "author",
                              "operator",
                              "doccomm",
                              "company",
                              "falt",
                              "panose",
                              "fchars",
                              "lchars",
                              "passwordhash",
                              "wgrffmtfilter",
                              "defchp",
                              "defpap",
                              "listpicture"})
            t.emplace(w, KwEntry{Kw::SkipDest});
        return t;
    }();
    return table;
}

enum class Dest : std::uint8_t { Text, FontTable, ColorTable, Skip };

enum CharFlag : std::uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

struct CharState {
    std::int32_t font = -1;      // -1: the \deff font
    std::int32_t halfPoints = 0; // 0: the document's default size
    std::uint8_t flags = 0;
    bool hasFg = false;
    bool hasBg = false;
    QRgb fg = 0;
    QRgb bg = 0;
    bool operator==(const CharState &) const = default;
};

struct ParState {
    Qt::Alignment align = Qt::AlignLeft;
    std::int32_t li = 0, ri = 0, fi = 0; // twips
    bool operator==(const ParState &) const = default;
};

struct GroupState {
    Dest dest = Dest::Text;
    std::uint8_t uc = 1;
    CharState ch;
    ParState par;
};

struct FontDef {
    QString name;
    int codepage = 0; // 0: the document's code page
};

struct FormatKey {
    CharState ch;
    std::uint32_t fontGeneration = 0;
    bool operator==(const FormatKey &) const = default;
};

size_t qHash(const FormatKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.ch.font, k.ch.halfPoints, k.ch.flags, k.ch.hasFg, k.ch.hasBg, k.ch.fg,
                      k.ch.bg, k.fontGeneration);
}

// Twips to the document's pixels: 15 twips are one pixel.
constexpr double TwipsPerPixel = 15.0;
constexpr std::int32_t MaxIndentTwips = 31680; // 22 inches

QString colorName(QRgb c)
{
    return QColor(c).name();
}

class Reader
{
public:
    Reader(QTextDocument *doc, QStringList *trace) : m_cursor(doc), m_trace(trace)
    {
        m_stack.reserve(64);
    }

    void run(QByteArrayView rtf);

private:
    GroupState &state() { return m_stack.back(); }

    void word(const RtfToken &t);
    void symbol(char c);
    void hexByte(int b);
    void text(QByteArrayView bytes);
    void openGroup();
    void closeGroup();

    void flushBytes();
    // After \uN, a control word, a symbol or a \'hh each counts as one fallback
    // character to drop; true when this one was dropped.
    bool skipFallback()
    {
        if (m_skip <= 0)
            return false;
        --m_skip;
        return true;
    }
    void routeText(const QString &s);
    void appendText(QStringView s);
    void appendChar(char32_t c);
    void flushRun();
    void materializeParagraph();
    void endParagraph();
    void finishBlock();
    int currentCodepage() const;
    const QTextCharFormat &charFormat();
    QTextBlockFormat blockFormat() const;
    void commitFont();
    void commitColor();
    void traceLine(const QString &line)
    {
        if (m_trace)
            m_trace->append(line);
    }
    QString describe(const CharState &ch) const;

    QTextCursor m_cursor;
    QStringList *m_trace;

    std::vector<GroupState> m_stack;
    int m_overflow = 0; // groups opened beyond MaxDepth
    bool m_started = false;
    bool m_done = false;
    bool m_starNext = false; // \* seen: an unknown destination word follows
    int m_skip = 0;          // fallback characters still to skip after \u

    int m_ansiCodepage = codepage::Ansi;
    std::int32_t m_deff = 0;
    QHash<std::int32_t, FontDef> m_fonts;
    std::uint32_t m_fontGeneration = 0;
    std::vector<QRgb> m_colors; // 0 marks the automatic colour (an entry with no value)
    std::vector<bool> m_colorSet;

    // The font or colour table entry being read.
    bool m_fontOpen = false;
    std::int32_t m_fontNumber = 0;
    int m_fontCodepage = 0;
    QString m_fontName;
    int m_red = -1, m_green = -1, m_blue = -1;

    QByteArray m_bytes; // text bytes not yet decoded, all in one code page
    int m_bytesCodepage = 0;
    QString m_decoded;

    QString m_run; // decoded text in one format, not yet in the document
    FormatKey m_runKey;
    bool m_hasRunKey = false;
    QTextCharFormat m_runFormat;
    QHash<FormatKey, QTextCharFormat> m_formats;

    bool m_parPending = false; // \par seen; the next paragraph starts with the next text
    bool m_blockHasText = false;
};

void Reader::run(QByteArrayView rtf)
{
    RtfTokenizer tok(rtf);
    m_stack.push_back(GroupState{}); // the state before the first brace
    // One edit block: a document shown in an editor lays itself out once, at the end.
    m_cursor.beginEditBlock();
    while (!m_done) {
        const RtfToken t = tok.next();
        if (t.kind == RtfToken::End)
            break;
        if (!m_started) {
            if (t.kind == RtfToken::GroupOpen) {
                m_started = true;
                openGroup();
            }
            continue; // anything before the document's brace is not part of it
        }
        switch (t.kind) {
        case RtfToken::GroupOpen:
            flushBytes();
            m_skip = 0;
            openGroup();
            break;
        case RtfToken::GroupClose:
            flushBytes();
            m_skip = 0;
            closeGroup();
            break;
        case RtfToken::Word:
            if (skipFallback())
                m_starNext = false;
            else
                word(t);
            break;
        case RtfToken::Symbol:
            if (!skipFallback())
                symbol(t.symbol);
            break;
        case RtfToken::HexByte:
            if (!skipFallback())
                hexByte(t.param);
            break;
        case RtfToken::Text: {
            QByteArrayView bytes = t.name;
            if (m_skip > 0) {
                const qsizetype n = qMin<qsizetype>(m_skip, bytes.size());
                m_skip -= int(n);
                bytes = bytes.sliced(n);
            }
            if (!bytes.isEmpty())
                text(bytes);
            break;
        }
        case RtfToken::Binary:
        case RtfToken::End:
            break;
        }
    }
    flushBytes();
    flushRun();
    if (!m_parPending)
        finishBlock(); // the last paragraph had no \par: it takes the state at the end
    m_cursor.endEditBlock();
}

void Reader::openGroup()
{
    if (int(m_stack.size()) > RtfReader::MaxDepth) {
        if (m_overflow++ == 0)
            traceLine(QStringLiteral("depth cap: deeper groups read flat"));
        return;
    }
    GroupState s = state();
    m_stack.push_back(s);
}

void Reader::closeGroup()
{
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    const Dest closing = state().dest;
    if (closing == Dest::FontTable && m_fontOpen)
        commitFont();
    if (m_stack.size() <= 2) {
        // The outermost group closed: the document ends here, and its last
        // paragraph takes the state that was in force inside it.
        m_done = true;
        return;
    }
    m_stack.pop_back();
    m_starNext = false;
}

int Reader::currentCodepage() const
{
    const GroupState &s = m_stack.back();
    if (s.dest == Dest::FontTable) {
        if (m_fontOpen && m_fontCodepage)
            return m_fontCodepage;
        return m_ansiCodepage;
    }
    const std::int32_t number = s.ch.font < 0 ? m_deff : s.ch.font;
    const auto it = m_fonts.constFind(number);
    if (it != m_fonts.cend() && it->codepage)
        return it->codepage;
    return m_ansiCodepage;
}

void Reader::text(QByteArrayView bytes)
{
    m_starNext = false; // \* only ever stands before a destination word
    const Dest d = state().dest;
    if (d == Dest::Skip)
        return;
    if (d == Dest::ColorTable) {
        for (char c : bytes)
            if (c == ';')
                commitColor();
        return;
    }
    const int cp = currentCodepage();
    if (!m_bytes.isEmpty() && cp != m_bytesCodepage)
        flushBytes();
    m_bytesCodepage = cp;
    m_bytes.append(bytes);
}

void Reader::hexByte(int b)
{
    m_starNext = false;
    const Dest d = state().dest;
    if (d == Dest::Skip || d == Dest::ColorTable)
        return;
    if (b < 0x20 && b != '\t')
        return; // RichEdit drops escaped controls such as \'0d and \'0a
    const int cp = currentCodepage();
    if (!m_bytes.isEmpty() && cp != m_bytesCodepage)
        flushBytes();
    m_bytesCodepage = cp;
    m_bytes.append(char(b));
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    m_decoded.clear();
    bool ascii = true;
    for (char c : std::as_const(m_bytes))
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        m_decoded.append(QLatin1StringView(m_bytes));
    else
        codepage::decode(m_bytesCodepage, m_bytes, m_decoded);
    m_bytes.clear();
    routeText(m_decoded);
}

void Reader::routeText(const QString &s)
{
    switch (state().dest) {
    case Dest::Text:
        appendText(s);
        break;
    case Dest::FontTable:
        for (QChar c : s) {
            if (c == u';') {
                commitFont();
            } else {
                if (!m_fontOpen && c.isSpace())
                    continue; // white space between entries
                if (!m_fontOpen) {
                    // A name without \f before it: RichEdit gives it the next number.
                    m_fontOpen = true;
                    m_fontNumber = 0;
                    m_fontCodepage = 0;
                    m_fontName.clear();
                }
                if (m_fontName.size() < 256)
                    m_fontName.append(c);
            }
        }
        break;
    case Dest::ColorTable:
    case Dest::Skip:
        break;
    }
}

const QTextCharFormat &Reader::charFormat()
{
    const FormatKey key{state().ch, m_fontGeneration};
    auto it = m_formats.find(key);
    if (it == m_formats.end()) {
        QTextCharFormat f;
        const CharState &ch = key.ch;
        const auto font = m_fonts.constFind(ch.font < 0 ? m_deff : ch.font);
        if (font != m_fonts.cend() && !font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
        if (ch.halfPoints > 0)
            f.setFontPointSize(ch.halfPoints / 2.0);
        // Explicit values, so that the box's base font (which may be bold) does
        // not show through where the document says "not bold".
        f.setFontWeight(ch.flags & Bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(ch.flags & Italic);
        f.setFontUnderline(ch.flags & Underline);
        f.setFontStrikeOut(ch.flags & StrikeOut);
        if (ch.hasFg)
            f.setForeground(QColor(ch.fg));
        if (ch.hasBg)
            f.setBackground(QColor(ch.bg));
        it = m_formats.insert(key, f);
    }
    return *it;
}

QTextBlockFormat Reader::blockFormat() const
{
    const ParState &p = m_stack.back().par;
    QTextBlockFormat f;
    f.setAlignment(p.align);
    if (p.li)
        f.setLeftMargin(p.li / TwipsPerPixel);
    if (p.ri)
        f.setRightMargin(p.ri / TwipsPerPixel);
    if (p.fi)
        f.setTextIndent(p.fi / TwipsPerPixel);
    return f;
}

QString Reader::describe(const CharState &ch) const
{
    QStringList parts;
    const auto font = m_fonts.constFind(ch.font < 0 ? m_deff : ch.font);
    parts << QStringLiteral("font=%1").arg(font != m_fonts.cend() ? font->name
                                                                  : QStringLiteral("-"));
    if (ch.halfPoints)
        parts << QStringLiteral("size=%1").arg(ch.halfPoints / 2.0);
    if (ch.flags & Bold)
        parts << QStringLiteral("b");
    if (ch.flags & Italic)
        parts << QStringLiteral("i");
    if (ch.flags & Underline)
        parts << QStringLiteral("u");
    if (ch.flags & StrikeOut)
        parts << QStringLiteral("s");
    if (ch.hasFg)
        parts << QStringLiteral("fg=%1").arg(colorName(ch.fg));
    if (ch.hasBg)
        parts << QStringLiteral("bg=%1").arg(colorName(ch.bg));
    return parts.join(u' ');
}

void Reader::appendText(QStringView s)
{
    if (s.isEmpty())
        return;
    materializeParagraph();
    const FormatKey key{state().ch, m_fontGeneration};
    if (!m_hasRunKey || !(key == m_runKey)) {
        flushRun();
        m_runFormat = charFormat();
        m_runKey = key;
        m_hasRunKey = true;
    }
    m_run.append(s);
    m_blockHasText = true;
}

void Reader::appendChar(char32_t c)
{
    const Dest d = state().dest;
    if (d == Dest::Skip || d == Dest::ColorTable)
        return;
    if ((c < 0x20 && c != '\t') || (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF ||
        c == 0xFFFC)
        return; // characters that a QTextDocument reserves for its own structure
    if (c == 0x2029) {
        if (d == Dest::Text)
            endParagraph();
        return;
    }
    flushBytes();
    const char16_t unit = char16_t(c);
    if (d == Dest::Text)
        appendText(QStringView(&unit, 1));
    else
        routeText(QString(QChar(unit)));
}

void Reader::flushRun()
{
    if (m_run.isEmpty())
        return;
    m_cursor.insertText(m_run, m_runFormat);
    if (m_trace)
        traceLine(QStringLiteral("text \"%1\" %2").arg(m_run, describe(m_runKey.ch)));
    m_run.clear();
}

void Reader::materializeParagraph()
{
    if (!m_parPending)
        return;
    m_parPending = false;
    m_cursor.insertBlock(QTextBlockFormat(), charFormat());
    m_blockHasText = false;
}

void Reader::finishBlock()
{
    m_cursor.setBlockFormat(blockFormat());
    if (!m_blockHasText) // an empty paragraph keeps the size it was given
        m_cursor.setBlockCharFormat(charFormat());
    if (m_trace) {
        const ParState &p = state().par;
        const char *align = p.align & Qt::AlignRight     ? "right"
                            : p.align & Qt::AlignHCenter ? "center"
                            : p.align & Qt::AlignJustify ? "justify"
                                                         : "left";
        QString line = QStringLiteral("par align=%1").arg(QLatin1StringView(align));
        if (p.li || p.ri || p.fi)
            line += QStringLiteral(" li=%1 ri=%2 fi=%3").arg(p.li).arg(p.ri).arg(p.fi);
        traceLine(line);
    }
}

void Reader::endParagraph()
{
    flushBytes();
    materializeParagraph();
    flushRun();
    finishBlock();
    m_parPending = true;
}

void Reader::commitFont()
{
    if (m_fontOpen && !m_fontName.trimmed().isEmpty()) {
        flushRun(); // text so far keeps the definition it was written in
        FontDef def{m_fontName.trimmed(), m_fontCodepage};
        traceLine(QStringLiteral("font %1 = %2 (cp%3)")
                      .arg(m_fontNumber)
                      .arg(def.name)
                      .arg(def.codepage ? def.codepage : m_ansiCodepage));
        m_fonts.insert(m_fontNumber, std::move(def));
        ++m_fontGeneration;
    }
    m_fontOpen = false;
    m_fontName.clear();
    m_fontCodepage = 0;
}

void Reader::commitColor()
{
    const bool set = m_red >= 0 || m_green >= 0 || m_blue >= 0;
    const QRgb c = qRgb(qMax(m_red, 0), qMax(m_green, 0), qMax(m_blue, 0));
    if (m_colors.size() < 4096) { // more than any real table; keeps memory bounded
        m_colors.push_back(c);
        m_colorSet.push_back(set);
        traceLine(QStringLiteral("color %1 = %2")
                      .arg(m_colors.size() - 1)
                      .arg(set ? colorName(c) : QStringLiteral("auto")));
    }
    m_red = m_green = m_blue = -1;
}

void Reader::symbol(char c)
{
    if (c == '*') {
        m_starNext = true;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}': {
        const Dest d = state().dest;
        if (d == Dest::Text || d == Dest::FontTable) {
            flushBytes();
            routeText(QString(QChar::fromLatin1(c)));
        }
        return;
    }
    case '~':
        appendChar(0x00A0);
        return;
    case '-':
        appendChar(0x00AD);
        return;
    case '_':
        appendChar(0x2011);
        return;
    case '\n':
        if (state().dest == Dest::Text)
            endParagraph();
        return;
    default:
        return; // \| \: and the like mean nothing to a text box
    }
}

void Reader::word(const RtfToken &t)
{
    const std::string_view name(t.name.data(), size_t(t.name.size()));
    const auto found = keywords().find(name);
    const KwEntry entry = found == keywords().end() ? KwEntry{Kw::Unknown} : found->second;
    const bool starred = m_starNext;
    m_starNext = false;
    GroupState &s = state();

    if (s.dest == Dest::Skip)
        return;
    if (starred && entry.kw != Kw::FontTable && entry.kw != Kw::ColorTable) {
        // {\*\word ...}: a destination that this reader does not keep.
        flushBytes();
        s.dest = Dest::Skip;
        traceLine(QStringLiteral("skip \\*\\%1").arg(QLatin1StringView(t.name)));
        return;
    }

    const std::int32_t p = t.param;
    const bool on = !t.hasParam || p != 0;
    switch (entry.kw) {
    case Kw::Unknown:
        return;
    case Kw::SkipDest:
        flushBytes();
        s.dest = Dest::Skip;
        traceLine(QStringLiteral("skip \\%1").arg(QLatin1StringView(t.name)));
        return;
    case Kw::FontTable:
        flushBytes();
        s.dest = Dest::FontTable;
        m_fontOpen = false;
        m_fontName.clear();
        return;
    case Kw::ColorTable:
        flushBytes();
        s.dest = Dest::ColorTable;
        // A new table restarts the numbering for the text after it.
        m_colors.clear();
        m_colorSet.clear();
        m_red = m_green = m_blue = -1;
        traceLine(QStringLiteral("colortbl"));
        return;
    case Kw::Ansi:
        m_ansiCodepage = codepage::Ansi;
        return;
    case Kw::AnsiCpg:
        if (codepage::isKnown(p))
            m_ansiCodepage = p;
        return;
    case Kw::Pc:
        m_ansiCodepage = 437;
        return;
    case Kw::Pca:
        m_ansiCodepage = 850;
        return;
    case Kw::Mac:
        m_ansiCodepage = codepage::MacRoman;
        return;
    case Kw::Deff:
        if (t.hasParam) {
            m_deff = p;
            ++m_fontGeneration;
        }
        return;
    case Kw::Uc:
        s.uc = std::uint8_t(qBound(0, p, 16));
        return;
    case Kw::U: {
        if (!t.hasParam)
            return;
        const int skip = s.uc;
        if (p >= -32768 && p <= 65535)
            appendChar(char32_t(p < 0 ? p + 65536 : p));
        m_skip = skip;
        return;
    }
    case Kw::F:
        flushBytes();
        if (s.dest == Dest::FontTable) {
            if (m_fontOpen && !m_fontName.trimmed().isEmpty())
                commitFont();
            m_fontOpen = true;
            m_fontNumber = p;
            m_fontCodepage = 0;
            m_fontName.clear();
        } else {
            s.ch.font = p;
        }
        return;
    case Kw::FCharset:
        if (s.dest == Dest::FontTable && m_fontOpen) {
            const int cp = codepage::forCharset(p);
            m_fontCodepage = codepage::isKnown(cp) ? cp : 0;
        }
        return;
    case Kw::Cpg:
        if (s.dest == Dest::FontTable && m_fontOpen && codepage::isKnown(p))
            m_fontCodepage = p;
        return;
    case Kw::Red:
        m_red = qBound(0, p, 255);
        return;
    case Kw::Green:
        m_green = qBound(0, p, 255);
        return;
    case Kw::Blue:
        m_blue = qBound(0, p, 255);
        return;
    default:
        break;
    }

    if (s.dest == Dest::FontTable && (entry.kw == Kw::Pard || entry.kw == Kw::Par ||
                                      entry.kw == Kw::Plain || entry.kw == Kw::ViewKind)) {
        // A font table whose brace was never closed: the body has begun.
        flushBytes();
        if (m_fontOpen)
            commitFont();
        m_fontOpen = false;
        m_fontName.clear();
        s.dest = Dest::Text;
        traceLine(
            QStringLiteral("font table left open ends at \\%1").arg(QLatin1StringView(t.name)));
    }
    if (s.dest != Dest::Text)
        return;
    flushBytes();
    switch (entry.kw) {
    case Kw::Plain:
        s.ch = CharState{};
        return;
    case Kw::B:
        s.ch.flags = on ? (s.ch.flags | Bold) : (s.ch.flags & ~Bold);
        return;
    case Kw::I:
        s.ch.flags = on ? (s.ch.flags | Italic) : (s.ch.flags & ~Italic);
        return;
    case Kw::Ul:
        s.ch.flags = on ? (s.ch.flags | Underline) : (s.ch.flags & ~Underline);
        return;
    case Kw::UlNone:
        s.ch.flags &= ~Underline;
        return;
    case Kw::Strike:
        s.ch.flags = on ? (s.ch.flags | StrikeOut) : (s.ch.flags & ~StrikeOut);
        return;
    case Kw::Fs:
        // Half points; RichEdit knows sizes from 1 to 1638 points.
        s.ch.halfPoints = t.hasParam ? qBound(2, p, 3276) : 24;
        return;
    case Kw::Cf:
        s.ch.hasFg = p > 0 && size_t(p) < m_colors.size() && m_colorSet[size_t(p)];
        s.ch.fg = s.ch.hasFg ? m_colors[size_t(p)] : 0;
        return;
    case Kw::Highlight:
        s.ch.hasBg = p > 0 && size_t(p) < m_colors.size() && m_colorSet[size_t(p)];
        s.ch.bg = s.ch.hasBg ? m_colors[size_t(p)] : 0;
        return;
    case Kw::Pard:
        s.par = ParState{};
        return;
    case Kw::Ql:
        s.par.align = Qt::AlignLeft;
        return;
    case Kw::Qr:
        s.par.align = Qt::AlignRight;
        return;
    case Kw::Qc:
        s.par.align = Qt::AlignHCenter;
        return;
    case Kw::Qj:
        s.par.align = Qt::AlignJustify;
        return;
    case Kw::Li:
        s.par.li = qBound(-MaxIndentTwips, p, MaxIndentTwips);
        return;
    case Kw::Ri:
        s.par.ri = qBound(-MaxIndentTwips, p, MaxIndentTwips);
        return;
    case Kw::Fi:
        s.par.fi = qBound(-MaxIndentTwips, p, MaxIndentTwips);
        return;
    case Kw::Par:
        endParagraph();
        return;
    case Kw::Line:
        appendChar(QChar::LineSeparator);
        return;
    case Kw::Tab:
    case Kw::Cell:
        appendChar('\t');
        return;
    case Kw::Char:
        appendChar(entry.ch);
        return;
    default:
        return;
    }
}

} // namespace

void RtfReader::read(QByteArrayView rtf, QTextDocument *doc)
{
    read(rtf, doc, nullptr);
}

void RtfReader::read(QByteArrayView rtf, QTextDocument *doc, QStringList *trace)
{
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    {
        Reader reader(doc, trace);
        reader.run(rtf);
    }
    doc->setUndoRedoEnabled(undo);
}

bool RtfReader::looksLikeRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

} // namespace quorv

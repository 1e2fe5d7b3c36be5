#include "richtext/rtf_writer.h"

#include "richtext/codepages.h"
#include "richtext/rich_format.h"
#include "richtext/rtf_escape.h"
#include "richtext/twips_per_pixel.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

#include <vector>

namespace quorv
{

namespace
{

// The formatting of a run as RTF sees it: every value resolved against the
// document's default font, so text without explicit formatting is written
// with the font that shows it.
struct RunFormat {
    int font = -1;
    int halfPoints = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int fg = 0; // colour table index, 0 automatic
    int bg = 0; // colour table index, 0 none
};

struct TabStop {
    int position = 0; // twips
    char kind = 'l';  // l, r (\tqr), c (\tqc), d (\tqdec)
    bool operator==(const TabStop &) const = default;
};

struct ParFormat {
    int align = richformat::Left;
    int li = 0, ri = 0, fi = 0;
    int sb = 0, sa = 0;
    int sl = 0; // \sl: 0 single spacing
    bool slmult = false;
    std::vector<TabStop> tabs;
    bool operator==(const ParFormat &) const = default;
};

// A font name as the table can hold it: ';' ends an entry whatever escape it
// wears, breaks and tabs are no text there, and the reader trims names.
QString tableName(const QString &name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c != u';' && c != QChar::LineSeparator &&
            c != QChar::ParagraphSeparator)
            cleaned.append(c);
    return cleaned.trimmed();
}

class Writer
{
public:
    explicit Writer(const QTextDocument *doc) : m_doc(doc), m_default(doc->defaultFont()) {}
    QByteArray run();

private:
    RunFormat resolve(const QTextCharFormat &f);
    const RunFormat &resolveIndex(int formatIndex, const QTextCharFormat &f);
    int fontIndex(const QString &name);
    int colorIndex(const QBrush &brush);
    static ParFormat parFormat(const QTextBlockFormat &f);
    void writeParFormat(const ParFormat &p);
    void writeChanges(const RunFormat &f);
    void writeWord(const char *w);
    void writeWord(const char *w, int n);
    // symbolFont: the code page of a symbol font, whose characters are
    // written as the glyph codes that draw them; else 0.
    void writeText(QStringView s, int symbolFont);

    const QTextDocument *m_doc;
    QFont m_default;
    QByteArray m_out;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    std::vector<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    std::vector<RunFormat> m_byFormatIndex; // resolved once per format of the document
    std::vector<bool> m_resolved;
    std::vector<int> m_symbolFont; // by font index: its symbol code page, or 0
    RunFormat m_state;
    bool m_needSpace = false;
};

int Writer::fontIndex(const QString &family)
{
    // Keyed by the name as written, so that what the table says and what the
    // body's escapes assume (a Symbol font or not) agree after a re-read.
    QString name = tableName(family);
    if (name.isEmpty())
        name = tableName(m_default.family());
    if (name.isEmpty())
        name = QStringLiteral("Arial");
    const auto it = m_fontIndex.constFind(name);
    if (it != m_fontIndex.cend())
        return *it;
    const int i = int(m_fonts.size());
    m_fonts.append(name);
    m_symbolFont.push_back(codepage::isSymbolFontName(name) ? codepage::forFont(name, 0) : 0);
    m_fontIndex.insert(name, i);
    return i;
}

int Writer::colorIndex(const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush)
        return 0;
    const QRgb c = brush.color().rgb() & 0xFFFFFF;
    const auto it = m_colorIndex.constFind(c);
    if (it != m_colorIndex.cend())
        return *it;
    m_colors.push_back(c);
    const int i = int(m_colors.size()); // index 0 is the automatic colour
    m_colorIndex.insert(c, i);
    return i;
}

RunFormat Writer::resolve(const QTextCharFormat &f)
{
    RunFormat r;
    r.font = fontIndex(richformat::family(f, m_default));
    r.halfPoints = qBound(2, qRound(richformat::pointSize(f, m_default) * 2), 3276);
    r.bold = richformat::bold(f, m_default);
    r.italic = richformat::italic(f, m_default);
    r.underline = richformat::underline(f, m_default);
    r.strike = richformat::strikeOut(f, m_default);
    r.fg = f.hasProperty(QTextFormat::ForegroundBrush) ? colorIndex(f.foreground()) : 0;
    r.bg = f.hasProperty(QTextFormat::BackgroundBrush) ? colorIndex(f.background()) : 0;
    return r;
}

const RunFormat &Writer::resolveIndex(int formatIndex, const QTextCharFormat &f)
{
    const auto i = size_t(formatIndex);
    if (i >= m_resolved.size()) {
        m_resolved.resize(i + 1, false);
        m_byFormatIndex.resize(i + 1);
    }
    if (!m_resolved[i]) {
        m_byFormatIndex[i] = resolve(f);
        m_resolved[i] = true;
    }
    return m_byFormatIndex[i];
}

ParFormat Writer::parFormat(const QTextBlockFormat &f)
{
    ParFormat p;
    p.align = richformat::alignmentCode(f.alignment());
    p.li = qRound(f.leftMargin() * TwipsPerPixel);
    p.ri = qRound(f.rightMargin() * TwipsPerPixel);
    p.fi = qRound(f.textIndent() * TwipsPerPixel);
    p.sb = qRound(f.topMargin() * TwipsPerPixel);
    p.sa = qRound(f.bottomMargin() * TwipsPerPixel);
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // 100 % is single spacing, which RichEdit writes as nothing.
        if (qRound(f.lineHeight()) != 100) {
            p.sl = qRound(f.lineHeight() * 240.0 / 100.0);
            p.slmult = true;
        }
        break;
    case QTextBlockFormat::MinimumHeight:
        p.sl = qRound(f.lineHeight() * TwipsPerPixel);
        break;
    case QTextBlockFormat::FixedHeight:
        p.sl = -qRound(f.lineHeight() * TwipsPerPixel);
        break;
    default:
        break;
    }
    for (const QTextOption::Tab &t : f.tabPositions()) {
        TabStop stop{qRound(t.position * TwipsPerPixel), 'l'};
        if (t.type == QTextOption::RightTab)
            stop.kind = 'r';
        else if (t.type == QTextOption::CenterTab)
            stop.kind = 'c';
        else if (t.type == QTextOption::DelimiterTab)
            stop.kind = 'd';
        p.tabs.push_back(stop);
    }
    return p;
}

void Writer::writeWord(const char *w)
{
    m_out.append('\\').append(w);
    m_needSpace = true;
}

void Writer::writeWord(const char *w, int n)
{
    m_out.append('\\').append(w).append(QByteArray::number(n));
    m_needSpace = true;
}

void Writer::writeParFormat(const ParFormat &p)
{
    writeWord("pard");
    // By alignment code; left has no word.
    static const char *const align[] = {nullptr, "qr", "qc", "qj"};
    if (p.align != richformat::Left)
        writeWord(align[p.align]);
    if (p.fi)
        writeWord("fi", p.fi);
    if (p.li)
        writeWord("li", p.li);
    if (p.ri)
        writeWord("ri", p.ri);
    if (p.sb)
        writeWord("sb", p.sb);
    if (p.sa)
        writeWord("sa", p.sa);
    if (p.sl) {
        writeWord("sl", p.sl);
        writeWord("slmult", p.slmult ? 1 : 0);
    }
    for (const TabStop &t : p.tabs) {
        if (t.kind == 'r')
            writeWord("tqr");
        else if (t.kind == 'c')
            writeWord("tqc");
        else if (t.kind == 'd')
            writeWord("tqdec");
        writeWord("tx", t.position);
    }
}

void Writer::writeChanges(const RunFormat &f)
{
    RunFormat &s = m_state;
    if (f.fg != s.fg)
        writeWord("cf", f.fg);
    if (f.bg != s.bg)
        writeWord("highlight", f.bg);
    if (f.bold != s.bold)
        writeWord(f.bold ? "b" : "b0");
    if (f.italic != s.italic)
        writeWord(f.italic ? "i" : "i0");
    if (f.underline != s.underline)
        writeWord(f.underline ? "ul" : "ulnone");
    if (f.strike != s.strike)
        writeWord(f.strike ? "strike" : "strike0");
    if (f.font != s.font)
        writeWord("f", f.font);
    if (f.halfPoints != s.halfPoints)
        writeWord("fs", f.halfPoints);
    s = f;
}

void Writer::writeText(QStringView s, int symbolFont)
{
    // Written through a pointer into room made beforehand.
    const qsizetype start = m_out.size();
    m_out.resize(start + s.size() * rtf::kRoomPerUnit + 1);
    char *p = rtf::putText(m_out.data() + start, s, symbolFont, m_needSpace);
    m_out.resize(p - m_out.data());
}

QByteArray Writer::run()
{
    // The body first: it decides which fonts and colours the tables hold.
    QByteArray body;
    m_out.reserve(m_doc->characterCount() + 256);
    ParFormat lastPar;
    bool first = true;
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        const ParFormat par = parFormat(block.blockFormat());
        if (first || !(par == lastPar)) {
            writeParFormat(par);
            lastPar = par;
        }
        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            // The state starts with no font and size, so the first run names both.
            const RunFormat f = resolveIndex(frag.charFormatIndex(), frag.charFormat());
            writeChanges(f);
            any = true;
            first = false;
            writeText(frag.text(), m_symbolFont[size_t(f.font)]);
        }
        if (!any) {
            writeChanges(resolve(block.charFormat()));
            first = false;
        }
        m_out.append("\\par\r\n");
        m_needSpace = false;
    }
    body.swap(m_out);

    m_out.reserve(body.size() + 256 + 48 * m_fonts.size() + 32 * qsizetype(m_colors.size()));
    m_out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl");
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        const QString &name = m_fonts.at(i);
        const bool symbol = codepage::isSymbolFontName(name);
        m_out.append("{\\f").append(QByteArray::number(i)).append("\\fnil\\fcharset");
        m_out.append(symbol ? "2" : "0");
        m_needSpace = true;
        writeText(name, 0);
        m_out.append(";}");
    }
    m_out.append("}\r\n");
    if (!m_colors.empty()) {
        m_out.append("{\\colortbl ;");
        for (QRgb c : m_colors) {
            m_out.append("\\red").append(QByteArray::number(qRed(c)));
            m_out.append("\\green").append(QByteArray::number(qGreen(c)));
            m_out.append("\\blue").append(QByteArray::number(qBlue(c))).append(';');
        }
        m_out.append("}\r\n");
    }
    m_out.append("\\viewkind4\\uc1");
    m_out.append(body);
    m_out.append("}\r\n");
    return m_out;
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument *doc)
{
    return Writer(doc).run();
}

} // namespace quorv

#pragma once

// Test helper: a QTextDocument as readable lines, one per paragraph, with
// every run's text and formatting, so that comparisons show what differs.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

namespace quorv::test
{

inline QString describeChar(const QTextCharFormat &f)
{
    QStringList parts;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        parts << families.first();
    if (f.hasProperty(QTextFormat::FontPointSize))
        parts << QString::number(f.fontPointSize());
    if (f.fontWeight() >= QFont::DemiBold)
        parts << QStringLiteral("b");
    if (f.fontItalic())
        parts << QStringLiteral("i");
    if (f.fontUnderline())
        parts << QStringLiteral("u");
    if (f.fontStrikeOut())
        parts << QStringLiteral("s");
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        parts << QStringLiteral("fg") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        parts << QStringLiteral("bg") + f.background().color().name();
    return parts.join(u' ');
}

inline QString describeAlignment(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

// The paragraph's spacing and tab stops in twips, after its alignment when it has any:
// " sb=0 sa=200 sl=276*" (* a multiple of a line, ! an exact height) " tabs=r1440,c2880".
inline QString describeSpacing(const QTextBlockFormat &f)
{
    QString out;
    const auto twips = [](qreal px) { return QString::number(qRound(px * 15)); };
    if (f.topMargin() || f.bottomMargin())
        out += QStringLiteral(" sb=") + twips(f.topMargin()) + QStringLiteral(" sa=") +
               twips(f.bottomMargin());
    if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        out += QStringLiteral(" sl=") + QString::number(qRound(f.lineHeight() * 2.4)) + u'*';
    else if (f.lineHeightType() == QTextBlockFormat::MinimumHeight)
        out += QStringLiteral(" sl=") + twips(f.lineHeight());
    else if (f.lineHeightType() == QTextBlockFormat::FixedHeight)
        out += QStringLiteral(" sl=") + twips(f.lineHeight()) + u'!';
    QStringList tabs;
    for (const QTextOption::Tab &t : f.tabPositions()) {
        const char kind = t.type == QTextOption::RightTab    ? 'r'
                          : t.type == QTextOption::CenterTab ? 'c'
                          : t.type == QTextOption::DelimiterTab ? 'd'
                                                                : 'l';
        tabs << QLatin1Char(kind) + twips(t.position);
    }
    if (!tabs.isEmpty())
        out += QStringLiteral(" tabs=") + tabs.join(u',');
    return out;
}

// "center|[Boule de feu]{Verdana 10 b fg#ff0000}" per paragraph; an empty
// paragraph shows the format it keeps for the text typed into it.
inline QStringList dumpDocument(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line = describeAlignment(b.blockFormat().alignment()) +
                       describeSpacing(b.blockFormat()) + u'|';
        bool any = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QString text = frag.text();
            text.replace(QChar::LineSeparator, QStringLiteral("<line>"));
            text.replace(u'\t', QStringLiteral("<tab>"));
            line += u'[' + text + QStringLiteral("]{") + describeChar(frag.charFormat()) + u'}';
            any = true;
        }
        if (!any)
            line += QStringLiteral("(empty){") + describeChar(b.charFormat()) + u'}';
        lines << line;
    }
    return lines;
}

// Empty when both lists are equal; else the first differing line and both lists.
inline QString lineDifference(const QStringList &actual, const QStringList &expected)
{
    if (actual == expected)
        return {};
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual.at(i) == expected.at(i))
        ++i;
    return QStringLiteral("first difference at line %1\n--- actual:\n%2\n--- expected:\n%3")
        .arg(i)
        .arg(actual.join(u'\n'), expected.join(u'\n'));
}

inline QByteArray readFixture(const QString &name)
{
    QFile f(QStringLiteral(QUORV_TEST_DATA "/fixtures/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The names of the fixtures that match a pattern ("*.rtf"), in name order.
inline QStringList fixtureNames(const QString &pattern)
{
    return QDir(QStringLiteral(QUORV_TEST_DATA "/fixtures"))
        .entryList({pattern}, QDir::Files, QDir::Name);
}

// The RTF fixtures written as other programs write, without the crash inputs.
inline QStringList documentFixtures()
{
    QStringList names = fixtureNames(QStringLiteral("*.rtf"));
    names.removeIf([](const QString &n) { return n.startsWith(u"crash-"); });
    return names;
}

} // namespace quorv::test

#pragma once

// The spells of the sheet and card benchmarks: 500 spells, each with a
// description of about 2 KB of RTF as the editor makes them. Header only.

#include "richtext/rtf_writer.h"
#include "sheet/sheet.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

namespace quorv::bench
{

constexpr int SpellCount = 500;
constexpr int DescriptionBytes = 2 * 1024;

// A description as the editor makes them: a centred title in colour, then
// paragraphs in several fonts, sizes and styles, accented French text.
inline QString makeDescription(int seed)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    const QStringList fonts{"Verdana", "Times New Roman", "Arial", "Courier New"};
    const QList<QColor> colors{Qt::red, Qt::blue, QColor(0, 128, 0), QColor(128, 0, 128)};
    const QString words = QStringLiteral(
        "Le lanceur projette une sphère de feu qui explose à l’impact ; les créatures "
        "prises dans la zone subissent des dégâts, un jet de réflexes réussi les réduit "
        "de moitié. Portée : 30 mètres, durée : instantanée, composantes : V, S, M.");
    QTextBlockFormat title;
    title.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(title);
    QTextCharFormat titleFormat;
    titleFormat.setFontFamilies({fonts[seed % 4]});
    titleFormat.setFontPointSize(12);
    titleFormat.setFontWeight(QFont::Bold);
    titleFormat.setForeground(colors[seed % 4]);
    c.insertText(QStringLiteral("Sort numéro %1").arg(seed), titleFormat);
    for (int i = 0; RtfWriter::write(&doc).size() < DescriptionBytes; ++i) {
        QTextBlockFormat block;
        block.setAlignment(i % 5 == 4 ? Qt::AlignRight : Qt::AlignLeft);
        c.insertBlock(block);
        for (int run = 0; run < 3; ++run) {
            const int k = seed + i * 3 + run;
            QTextCharFormat f;
            f.setFontFamilies({fonts[k % fonts.size()]});
            f.setFontPointSize(8 + k % 4 * 1.5);
            f.setFontWeight(k % 3 == 0 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(k % 5 == 0);
            f.setFontUnderline(k % 7 == 0);
            if (k % 4 == 1)
                f.setForeground(colors[k % colors.size()]);
            c.insertText(words.mid(k * 13 % 120, 30 + run * 9), f);
        }
    }
    return QString::fromLatin1(RtfWriter::write(&doc));
}

inline const QList<SheetSpell> &spells()
{
    static const QList<SheetSpell> list = [] {
        QList<SheetSpell> made;
        for (int i = 0; i < SpellCount; ++i)
            made.append(
                {QStringLiteral("SORT %1").arg(i, 3, 10, QLatin1Char('0')), makeDescription(i)});
        return made;
    }();
    return list;
}

} // namespace quorv::bench

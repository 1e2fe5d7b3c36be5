#pragma once

#include <QDir>
#include <QString>

namespace quorv
{

// A control character (a tab among them) or a line or paragraph break: what a name
// may not hold, and what a message or a list cannot show as itself.
inline bool isControlCharacter(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// A name or a text as the messages quote it: between French quotation marks, held
// to it by no-break spaces. What would not show as itself in a message (control
// characters, line ends, the marks that turn the direction of the text around, half
// a character) shows as U+FFFD: a file's name may hold any of them.
inline QString quoted(const QString &text)
{
    QString shown = text;
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = shown.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && shown.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || isControlCharacter(c) || u == 0x061C || u == 0x200E ||
            u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            shown[i] = QChar(QChar::ReplacementCharacter);
    }
    return QStringLiteral("«\u00A0") + shown + QStringLiteral("\u00A0»");
}

// A file's path as the messages quote it, written with the system's separators.
inline QString quotedPath(const QString &path)
{
    return quoted(QDir::toNativeSeparators(path));
}

} // namespace quorv

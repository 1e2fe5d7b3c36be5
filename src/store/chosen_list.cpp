/*
 * Splits a text at a separator and builds the comma-terminated list of numbers padded to four
 * digits.
 */
#include "store/chosen_list.h"

namespace quorv::bQuorv
{

QStringList Decouper(const QString &text, const QString &separator)
{
    QStringList pieces;
    // With an empty separator, the whole text becomes one piece, or no piece at all when the text
    // is empty.
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            pieces.append(text);
        return pieces;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        pieces.append(text.mid(from, at - from));
        from = at + separator.size();
    }
    // A trailing separator adds nothing: "a,b," gives "a" and "b", while ",a" gives "" and "a".
    if (from < text.size())
        pieces.append(text.mid(from));
    return pieces;
}

} // namespace quorv::bQuorv

namespace quorv
{

QString buildChosenList(const QList<int> &numbers)
{
    QString text;
    text.reserve(numbers.size() * 5);
    for (const int n : numbers) {
        // The "0000" pattern: at least four digits, the sign before the zeros.
        const qint64 value = n;
        if (value < 0)
            text += QLatin1Char('-');
        text += QString::number(value < 0 ? -value : value).rightJustified(4, QLatin1Char('0'));
        text += QLatin1Char(',');
    }
    return text;
}

} // namespace quorv

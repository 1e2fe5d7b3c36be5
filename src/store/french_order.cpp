#include "store/french_order.h"

#include <array>

namespace quorv
{

namespace
{

// Primary-level folding of one UTF-16 unit: lower case, accents removed,
// ligatures spelt out. Precomputed for the Latin blocks that names use.
constexpr char16_t kTableEnd = 0x0250;

struct FoldTable {
    std::array<QString, kTableEnd> fold;
    FoldTable()
    {
        for (char16_t c = 0; c < kTableEnd; ++c)
            fold[c] = compute(QChar(c));
    }
    static QString compute(QChar c)
    {
        switch (c.unicode()) {
        case 0x00C6:
        case 0x00E6:
            return QStringLiteral("ae");
        case 0x0152:
        case 0x0153:
            return QStringLiteral("oe");
        case 0x00DF:
            return QStringLiteral("ss");
        case 0x00D8:
        case 0x00F8:
            return QStringLiteral("o");
        case 0x0141:
        case 0x0142:
            return QStringLiteral("l");
        case 0x0110:
        case 0x0111:
            return QStringLiteral("d");
        default:
            break;
        }
        if (c.decompositionTag() == QChar::Canonical) {
            const QString d = c.decomposition();
            if (!d.isEmpty())
                return compute(d.at(0));
        }
        return QString(c.toLower());
    }
};

const FoldTable &foldTable()
{
    static const FoldTable table;
    return table;
}

} // namespace

QString frenchPrimaryKey(const QString &s)
{
    const FoldTable &table = foldTable();
    QString key;
    key.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            key += (u >= 'A' && u <= 'Z') ? QChar(u + 32) : c;
        } else if (u < kTableEnd) {
            key += table.fold[u];
        } else if (c.isMark()) {
            // A combining accent is a secondary difference only.
        } else {
            key += FoldTable::compute(c);
        }
    }
    return key;
}

int frenchCompare(const QString &a, const QString &b)
{
    if (const int c = QString::compare(frenchPrimaryKey(a), frenchPrimaryKey(b)); c != 0)
        return c < 0 ? -1 : 1;
    // Same letters: the unaccented spelling first (cote, coté, côte, côté) ...
    if (const int c = QString::compare(a.toLower(), b.toLower()); c != 0)
        return c < 0 ? -1 : 1;
    // ... then the case, so that the order is total and never depends on input order.
    if (const int c = QString::compare(a, b); c != 0)
        return c < 0 ? -1 : 1;
    return 0;
}

} // namespace quorv

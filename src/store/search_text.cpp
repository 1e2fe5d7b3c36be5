#include "store/search_text.h"

#include <QHash>

#include <vector>

namespace quorv
{

namespace
{

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

bool isAsciiWordChar(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Letters that no decomposition takes apart but that the type-ahead matches as
// their base letters.
const char *spelledOut(char32_t c)
{
    switch (c) {
    case 0x0152: // Œ
    case 0x0153: // œ
        return "oe";
    case 0x00C6: // Æ
    case 0x00E6: // æ
        return "ae";
    case 0x00DF: // ß
    case 0x1E9E: // ẞ
        return "ss";
    case 0x00D8: // Ø
    case 0x00F8: // ø
        return "o";
    case 0x0110: // Đ
    case 0x0111: // đ
    case 0x00D0: // Ð
    case 0x00F0: // ð
        return "d";
    case 0x0141: // Ł
    case 0x0142: // ł
        return "l";
    case 0x00DE: // Þ
    case 0x00FE: // þ
        return "th";
    case 0x0131: // ı
        return "i";
    default:
        return nullptr;
    }
}

void appendLetter(char32_t c, QString &out, int depth = 0);

QString foldLetter(char32_t c, int depth)
{
    if (const char *spelled = spelledOut(c))
        return QString::fromLatin1(spelled);
    QString folded;
    const QString parts = QChar::decomposition(c);
    if (!parts.isEmpty() && depth < 4) {
        // A decomposed letter is its base letter; its accents weigh nothing.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            char32_t d = parts[i].unicode();
            if (parts[i].isHighSurrogate() && i + 1 < parts.size() && parts[i + 1].isLowSurrogate()) {
                d = QChar::surrogateToUcs4(parts[i], parts[i + 1]);
                ++i;
            }
            if (isMark(d))
                continue;
            if (d < 0x80) {
                if (isAsciiWordChar(d))
                    folded += QChar(char16_t(d)).toLower();
            } else if (QChar::isLetterOrNumber(d)) {
                appendLetter(d, folded, depth + 1);
            }
        }
        return folded;
    }
    const char32_t lower = QChar::toCaseFolded(c);
    if (QChar::requiresSurrogates(lower)) {
        folded += QChar(QChar::highSurrogate(lower));
        folded += QChar(QChar::lowSurrogate(lower));
    } else {
        folded += QChar(char16_t(lower));
    }
    return folded;
}

void appendLetter(char32_t c, QString &out, int depth)
{
    // Descriptions are mostly French: few letters outside ASCII, often the same ones.
    thread_local QHash<char32_t, QString> known;
    auto it = known.constFind(c);
    if (it == known.constEnd()) {
        if (known.size() > 4096)
            known.clear();
        it = known.insert(c, foldLetter(c, depth));
    }
    out += *it;
}

// Walks the code points of a text: (code point, start, end) of each.
template <typename Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype start = i;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        visit(c, start, i + 1);
    }
}

bool isWordChar(char32_t c)
{
    if (c < 0x80)
        return isAsciiWordChar(c);
    return QChar::isLetterOrNumber(c) || isMark(c);
}

// Whether `word` begins one of the words of `folded` (each followed by a space).
bool beginsAWord(QStringView folded, QStringView word)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = folded.indexOf(word, from);
        if (at < 0)
            return false;
        if (at == 0 || folded[at - 1] == QLatin1Char(' '))
            return true;
        from = at + 1;
    }
}

bool wordMatches(QStringView foldedWord, const QStringList &words)
{
    for (const QString &w : words)
        if (foldedWord.startsWith(w))
            return true;
    return false;
}

} // namespace

QString searchFold(QStringView text)
{
    QString out;
    out.reserve(text.size() + 1);
    bool inWord = false;
    forEachCodePoint(text, [&](char32_t c, qsizetype, qsizetype) {
        if (c < 0x80) {
            if (isAsciiWordChar(c)) {
                out += QChar(char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c));
                inWord = true;
            } else if (inWord) {
                out += QLatin1Char(' ');
                inWord = false;
            }
            return;
        }
        // A combining accent belongs to its letter and weighs nothing.
        if (isMark(c))
            return;
        if (!QChar::isLetterOrNumber(c)) {
            if (inWord) {
                out += QLatin1Char(' ');
                inWord = false;
            }
            return;
        }
        appendLetter(c, out);
        inWord = true;
    });
    if (inWord)
        out += QLatin1Char(' ');
    return out;
}

QStringList searchWords(QStringView query)
{
    QStringList words;
    // What no one types is not read: a pasted page gives its first words.
    const QString folded = searchFold(query.left(4096));
    for (const QStringView w : QStringView(folded).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = w.left(kMaxSearchWordLength).toString();
        if (!words.contains(word))
            words.append(word);
        if (words.size() == kMaxSearchWords)
            break;
    }
    return words;
}

bool searchMatches(QStringView folded, const QStringList &words)
{
    for (const QString &w : words)
        if (!beginsAWord(folded, w))
            return false;
    return !words.isEmpty();
}

SearchSnippet searchSnippet(QStringView plain, const QStringList &words, int length)
{
    struct Span {
        qsizetype start, end;
        bool found;
    };
    // The words of the text, each folded alone, until the window is filled.
    std::vector<Span> spans;
    qsizetype firstFound = -1;
    qsizetype wordStart = -1;
    qsizetype windowEnd = -1;
    // A word that begins with a letter of ASCII folds to that letter in lower case:
    // only those the first letter of a searched word may be found are folded whole.
    QString firstLetters;
    for (const QString &w : words)
        if (!w.isEmpty())
            firstLetters += w.front();
    auto closeWord = [&](qsizetype end) {
        const char16_t first = plain[wordStart].unicode();
        bool found = false;
        if (first >= 0x80 ||
            firstLetters.contains(QChar(first >= 'A' && first <= 'Z' ? first + 32 : first))) {
            const QString folded = searchFold(plain.mid(wordStart, end - wordStart));
            found = wordMatches(QStringView(folded).trimmed(), words);
        }
        spans.push_back({wordStart, end, found});
        if (found && firstFound < 0) {
            firstFound = qsizetype(spans.size()) - 1;
            windowEnd = qMax<qsizetype>(wordStart, 0) + length;
        }
        wordStart = -1;
    };
    bool done = false;
    forEachCodePoint(plain, [&](char32_t c, qsizetype start, qsizetype) {
        if (done)
            return;
        if (isWordChar(c)) {
            if (wordStart < 0)
                wordStart = start;
            return;
        }
        if (wordStart >= 0)
            closeWord(start);
        // Past the end of the widest window the first found word can open.
        if ((windowEnd >= 0 && start > windowEnd) || (firstFound < 0 && start > 200000))
            done = true;
    });
    if (!done && wordStart >= 0)
        closeWord(plain.size());

    // The window: a quarter of its length before the first found word.
    qsizetype begin = 0;
    if (firstFound > 0) {
        const qsizetype want = spans[size_t(firstFound)].start - length / 4;
        for (const Span &s : spans)
            if (s.start >= want) {
                begin = s.start;
                break;
            }
    }
    qsizetype end = qMin<qsizetype>(plain.size(), begin + length);
    if (end < plain.size()) {
        // Cut after the last whole word of the window.
        qsizetype cut = begin;
        for (const Span &s : spans)
            if (s.start >= begin && s.end <= end)
                cut = s.end;
        end = cut > begin ? cut : end;
    }

    SearchSnippet snippet;
    const bool cutBefore = begin > 0;
    if (cutBefore)
        snippet.text = QStringLiteral("…");
    const qsizetype offset = snippet.text.size() - begin;
    for (const QChar c : plain.mid(begin, end - begin)) {
        const char16_t u = c.unicode();
        snippet.text += (u == '\n' || u == '\r' || u == '\t' || u == 0x2028 || u == 0x2029)
                            ? QLatin1Char(' ')
                            : c;
    }
    if (end < plain.size())
        snippet.text += QStringLiteral("…");
    for (const Span &s : spans)
        if (s.found && s.start >= begin && s.end <= end)
            snippet.marks.append({int(s.start + offset), int(s.end - s.start)});
    return snippet;
}

} // namespace quorv

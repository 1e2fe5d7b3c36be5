#include "store/search/search_text.h"

#include <QHash>

#include <array>
#include <type_traits>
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
            if (parts[i].isHighSurrogate() && i + 1 < parts.size() &&
                parts[i + 1].isLowSurrogate()) {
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

// Walks the code points of a text: (code point, start, end) of each, up to the
// first visit that gives false (a visit that gives nothing walks them all).
template <typename Visit> void forEachCodePoint(QStringView text, Visit visit)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype start = i;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if constexpr (std::is_same_v<decltype(visit(c, start, i + 1)), bool>) {
            if (!visit(c, start, i + 1))
                return;
        } else {
            visit(c, start, i + 1);
        }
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

// Which of the (first 32) words begin a folded word: bit i for words[i].
quint32 wordsBegun(QStringView foldedWord, const QStringList &words)
{
    quint32 begun = 0;
    const qsizetype n = qMin<qsizetype>(words.size(), 32);
    for (qsizetype i = 0; i < n; ++i)
        if (!words[i].isEmpty() && foldedWord.startsWith(words[i]))
            begun |= quint32(1) << i;
    return begun;
}

} // namespace

void appendSearchFoldedLetter(char32_t c, QString &out)
{
    appendLetter(c, out);
}

bool isSearchMark(char32_t c)
{
    return isMark(c);
}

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

namespace
{

// The first units of a text, at most `units`, never ending on half a character.
QStringView wholeCharacters(QStringView text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    if (units > 0 && text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate())
        --units;
    return text.left(units);
}

} // namespace

QStringList searchWords(QStringView query)
{
    QStringList words;
    // What no one types is not read: a pasted page gives its first words.
    const QString folded = searchFold(wholeCharacters(query, 4096));
    for (const QStringView w : QStringView(folded).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Cut on whole characters: half of one is no text the engine takes.
        const QString word = wholeCharacters(w, kMaxSearchWordLength).toString();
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
        quint32 found; // the searched words that begin it
    };
    length = qMax(length, 1);
    // The words of the text, each folded alone, until every searched word is found
    // and the window of the last one filled.
    std::vector<Span> spans;
    spans.reserve(256);
    // The first word found of each searched word, in the order of the text: the
    // places the snippet shows.
    std::vector<size_t> anchors;
    quint32 wanted = 0;
    for (qsizetype i = 0; i < qMin<qsizetype>(words.size(), 32); ++i)
        if (!words[i].isEmpty())
            wanted |= quint32(1) << i;
    quint32 seen = 0;
    qsizetype wordStart = -1;
    qsizetype windowEnd = -1;
    // A word of the text is folded whole only when its first letter, folded, is the
    // first letter of a searched word; a word of ASCII letters is compared in place.
    std::array<bool, 128> firstAscii{};
    bool firstOther = false;
    const qsizetype searched = qMin<qsizetype>(words.size(), 32);
    for (qsizetype i = 0; i < searched; ++i) {
        if (words[i].isEmpty())
            continue;
        const char16_t u = words[i].front().unicode();
        if (u < 0x80)
            firstAscii[u] = true;
        else
            firstOther = true;
    }
    auto lowerAscii = [](char16_t u) { return char16_t(u >= 'A' && u <= 'Z' ? u + 32 : u); };
    QString head; // the first letter of a word, folded
    auto closeWord = [&](qsizetype end) {
        const char16_t first = plain[wordStart].unicode();
        bool mayBegin;
        if (first < 0x80) {
            mayBegin = firstAscii[lowerAscii(first)];
        } else {
            char32_t c = first;
            if (QChar::isHighSurrogate(first) && wordStart + 1 < end &&
                plain[wordStart + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(first, plain[wordStart + 1].unicode());
            head.resize(0);
            if (!isMark(c))
                appendLetter(c, head);
            // A word that begins with an accent alone is folded whole.
            mayBegin =
                head.isEmpty() ||
                (head.front().unicode() < 0x80 ? firstAscii[head.front().unicode()] : firstOther);
        }
        quint32 found = 0;
        if (mayBegin) {
            qsizetype k = wordStart;
            while (k < end && plain[k].unicode() < 0x80)
                ++k;
            if (k == end) {
                const qsizetype size = end - wordStart;
                for (qsizetype i = 0; i < searched; ++i) {
                    const QString &w = words[i];
                    if (w.isEmpty() || w.size() > size)
                        continue;
                    qsizetype j = 0;
                    while (j < w.size() &&
                           lowerAscii(plain[wordStart + j].unicode()) == w[j].unicode())
                        ++j;
                    if (j == w.size())
                        found |= quint32(1) << i;
                }
            } else {
                const QString folded = searchFold(plain.mid(wordStart, end - wordStart));
                found = wordsBegun(QStringView(folded).trimmed(), words);
            }
        }
        spans.push_back({wordStart, end, found});
        if (found & ~seen) {
            anchors.push_back(spans.size() - 1);
            seen |= found;
            windowEnd = wordStart + length;
        }
        wordStart = -1;
    };
    // Words far in a text are not looked for.
    constexpr qsizetype kLookedAt = 200000;
    bool done = false;
    forEachCodePoint(plain, [&](char32_t c, qsizetype start, qsizetype) {
        if (isWordChar(c)) {
            if (wordStart < 0)
                wordStart = start;
            return true;
        }
        if (wordStart >= 0)
            closeWord(start);
        // Past the end of the widest window the last place shown can open.
        if ((seen == wanted && windowEnd >= 0 && start > windowEnd) || start > kLookedAt + length ||
            (anchors.empty() && start > kLookedAt))
            done = true;
        return !done;
    });
    if (!done && wordStart >= 0)
        closeWord(plain.size());

    // The parts shown: one around the first found word, a quarter of its length
    // before it, holding as many other places as it can; the places it cannot hold
    // get parts of their own, the length shared between them.
    struct Part {
        qsizetype begin, end;
        bool joined; // follows the part before it without a word left out
    };
    auto firstSpanFrom = [&](qsizetype from) -> qsizetype {
        for (const Span &s : spans)
            if (s.start >= from)
                return s.start;
        return -1;
    };
    auto partEnd = [&](qsizetype begin, qsizetype partLength, qsizetype atLeast) {
        qsizetype end = qMin<qsizetype>(plain.size(), begin + partLength);
        if (end < plain.size()) {
            // Cut after the last whole word of the window.
            qsizetype cut = begin;
            for (const Span &s : spans)
                if (s.start >= begin && s.end <= end)
                    cut = s.end;
            end = cut > begin ? cut : end;
        }
        return qMax(end, atLeast);
    };
    std::vector<Part> parts;
    if (anchors.empty()) {
        parts.push_back({0, partEnd(0, length, 0), false});
    } else {
        for (size_t count = 1; count <= anchors.size(); ++count) {
            const qsizetype partLength = qMax<qsizetype>(1, length / qsizetype(count));
            parts.clear();
            bool fits = true;
            for (const size_t a : anchors) {
                const Span &anchor = spans[a];
                if (!parts.empty() && anchor.end <= parts.back().end)
                    continue;
                if (parts.size() == count) {
                    fits = false;
                    break;
                }
                const qsizetype previousEnd = parts.empty() ? 0 : parts.back().end;
                qsizetype begin = 0;
                bool joined = false;
                if (a > 0 || !parts.empty()) {
                    const qsizetype want = anchor.start - partLength / 4;
                    joined = !parts.empty() && want <= previousEnd;
                    begin = firstSpanFrom(qMax(want, previousEnd));
                    if (begin < 0 || begin > anchor.start)
                        begin = anchor.start;
                }
                parts.push_back({begin, partEnd(begin, partLength, anchor.end), joined});
            }
            if (fits)
                break;
        }
    }

    SearchSnippet snippet;
    snippet.text.reserve(length + 16);
    auto show = [&](QStringView text) {
        const qsizetype from = snippet.text.size();
        snippet.text += text;
        QChar *c = snippet.text.data() + from;
        for (QChar *end = snippet.text.data() + snippet.text.size(); c != end; ++c) {
            const char16_t u = c->unicode();
            if (u == '\n' || u == '\r' || u == '\t' || u == 0x2028 || u == 0x2029)
                *c = QLatin1Char(' ');
        }
    };
    if (parts.front().begin > 0)
        snippet.text = QStringLiteral("…");
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part &part = parts[i];
        if (i > 0) {
            if (part.joined)
                show(plain.mid(parts[i - 1].end, part.begin - parts[i - 1].end));
            else
                snippet.text += QStringLiteral(" … ");
        }
        const qsizetype offset = snippet.text.size() - part.begin;
        show(plain.mid(part.begin, part.end - part.begin));
        for (const Span &s : spans)
            if (s.found && s.start >= part.begin && s.end <= part.end)
                snippet.marks.append({int(s.start + offset), int(s.end - s.start)});
    }
    if (parts.back().end < plain.size())
        snippet.text += QStringLiteral("…");
    return snippet;
}

} // namespace quorv

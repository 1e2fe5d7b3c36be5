// libFuzzer target for the cutting of texts into the search index's words, which
// the index's tokenizer does for every name and description written (ahead of time
// on another thread when the whole index is built). Any bytes: a catalogue written
// by another program may hold text that is not UTF-8. Besides crashes it checks:
// - each word is given once, is not empty, and holds no NUL, space or upper-case
//   ASCII letter;
// - words cut ahead are given for that very text, and only for it;
// - for UTF-8 text, the words are those of searchFold (the fold a typed query and
//   the lists' type-ahead use), each once, in the order of the text;
// - the snippet of a text for words it holds marks some, each inside the snippet,
//   in order, and each begun by a searched word.
#include "store/search/search_text.h"
#include "store/search/search_tokenizer.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

[[noreturn]] void broken(const char *what, const QByteArray &text, const QString &seen)
{
    std::fprintf(stderr, "broken promise: %s\ntext: %s\nseen: %s\n", what,
                 text.toPercentEncoding().constData(),
                 seen.toUtf8().toPercentEncoding(" ").constData());
    std::abort();
}

QStringList wordsOf(const quorv::PrecutWords &words, const QByteArray &text)
{
    QStringList list;
    const int rc = words.give(&list, [](void *context, int, const char *word, int size, int, int) {
        static_cast<QStringList *>(context)->append(QString::fromUtf8(word, size));
        if (size <= 0)
            return SQLITE_ERROR;
        for (int i = 0; i < size; ++i)
            if (word[i] == '\0' || word[i] == ' ' || (word[i] >= 'A' && word[i] <= 'Z'))
                return SQLITE_ERROR;
        return SQLITE_OK;
    });
    if (rc != SQLITE_OK)
        broken("a word is empty or holds a NUL, a space or a capital", text, list.join(u'|'));
    if (QSet<QString>(list.begin(), list.end()).size() != list.size())
        broken("a word is given twice", text, list.join(u'|'));
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static const auto cutter = quorv::PrecutWords::cutter();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    quorv::PrecutWords raw;
    raw.cut(bytes, *cutter);
    (void)wordsOf(raw, bytes);
    if (!raw.holdsWordsOf(bytes.constData(), int(bytes.size())))
        broken("the words cut ahead are not given for their text", bytes, QString());
    if (!bytes.isEmpty()) {
        QByteArray other = bytes;
        other[other.size() - 1] = char(other.back() ^ 1);
        if (raw.holdsWordsOf(other.constData(), int(other.size())))
            broken("the words cut ahead are given for another text", bytes, QString());
    }

    // The same text as UTF-8 (as every text QUORV writes): the fold's words.
    const QString text = QString::fromUtf8(bytes);
    const QByteArray utf8 = text.toUtf8();
    quorv::PrecutWords precut;
    precut.cut(utf8, *cutter);
    const QStringList cut = wordsOf(precut, utf8);
    QStringList folded;
    QSet<QString> seen;
    for (const QString &w : quorv::searchFold(text).split(u' ', Qt::SkipEmptyParts)) {
        if (!seen.contains(w)) {
            seen.insert(w);
            folded.append(w);
        }
    }
    if (cut != folded)
        broken("the words are not the fold's", utf8,
               cut.join(u'|') + QStringLiteral(" / ") + folded.join(u'|'));

    // The snippet shown under a result, for a query of the starts of some of the
    // text's words and one it may not hold.
    if (folded.isEmpty())
        return 0;
    QStringList query{folded.front().left(3), folded.back().left(2), QStringLiteral("zq")};
    query.removeDuplicates();
    const int length = 1 + int(size % 160);
    const quorv::SearchSnippet snippet = quorv::searchSnippet(text, query, length);
    if (snippet.marks.isEmpty())
        broken("the text holds a searched word and nothing is marked", utf8, snippet.text);
    int after = 0;
    for (const quorv::SearchSnippet::Mark &m : snippet.marks) {
        if (m.start < after || m.length <= 0 || m.start + m.length > snippet.text.size())
            broken("a mark is out of the snippet or out of order", utf8, snippet.text);
        after = m.start + m.length;
        const QString marked = quorv::searchFold(QStringView(snippet.text).mid(m.start, m.length));
        bool begun = false;
        for (const QString &w : query)
            begun = begun || marked.startsWith(w);
        if (!begun)
            broken("a marked word is begun by no searched word", utf8, marked);
    }
    return 0;
}

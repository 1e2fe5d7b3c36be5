#include "store/search/search_tokenizer.h"

#include "store/search/engine_statement.h"
#include "store/search/search_text.h"

#include <QString>

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quorv
{

namespace
{

// Cuts texts into folded words as the index keeps them; its buffers serve every
// text it cuts. onWord(word, size, start, end) is given each word (each distinct word
// once when `once`) and answers SQLITE_OK to go on.
class WordCutter
{
public:
    template <class OnWord> int cut(const char *text, int size, bool once, OnWord &&onWord)
    {
        if (!text || size <= 0)
            return SQLITE_OK;
        if (once)
            startText(size);
        const auto *bytes = reinterpret_cast<const unsigned char *>(text);
        int start = -1; // where the word being read begins
        m_word.clear();
        // Ends the word being read, if any, at end.
        auto close = [&](int end) {
            if (start < 0)
                return SQLITE_OK;
            int rc = SQLITE_OK;
            if (!m_word.empty() && (!once || firstTime()))
                rc = onWord(m_word.data(), int(m_word.size()), start, end);
            m_word.clear();
            start = -1;
            return rc;
        };
        int i = 0;
        while (i < size) {
            const int at = i;
            const unsigned char b = bytes[i];
            if (b < 0x80) {
                if (!asciiWordByte(b)) {
                    ++i;
                    if (const int rc = close(at); rc != SQLITE_OK)
                        return rc;
                    continue;
                }
                if (start < 0)
                    start = at;
                // The whole run of ASCII letters and digits at once, in lower case.
                int end = i + 1;
                while (end < size && asciiWordByte(bytes[end]))
                    ++end;
                const size_t from = m_word.size();
                m_word.append(text + i, size_t(end - i));
                for (size_t k = from; k < m_word.size(); ++k) {
                    const auto u = static_cast<unsigned char>(m_word[k]);
                    m_word[k] = char(u + (static_cast<unsigned char>(u - 'A') < 26 ? 32 : 0));
                }
                i = end;
                continue;
            }
            const char32_t c = decode(bytes, size, &i);
            const Letter letter = c < kLatinEnd ? latin()[c] : letterOf(c);
            // An accent belongs to its letter and weighs nothing.
            if (letter.kind == Letter::Mark)
                continue;
            if (letter.kind == Letter::Separator) {
                if (const int rc = close(at); rc != SQLITE_OK)
                    return rc;
                continue;
            }
            if (start < 0)
                start = at;
            if (letter.length > 0)
                m_word.append(letter.folded, letter.length);
            else
                appendFolded(c);
        }
        return close(size);
    }

private:
    // Whether a byte is an ASCII letter or digit (a byte of UTF-8 beyond ASCII is not).
    static bool asciiWordByte(unsigned char b)
    {
        static constexpr auto table = [] {
            std::array<bool, 256> t{};
            for (int c = '0'; c <= '9'; ++c)
                t[size_t(c)] = true;
            for (int c = 'a'; c <= 'z'; ++c)
                t[size_t(c)] = t[size_t(c - 32)] = true;
            return t;
        }();
        return table[b];
    }

    // What a code point outside ASCII is to the folding, and how a letter folds
    // (in UTF-8) when it folds short.
    struct Letter {
        enum Kind : unsigned char { Separator, Mark, Word } kind = Separator;
        unsigned char length = 0; // 0 for a letter: folded each time
        char folded[14] = {};
    };
    // The letters of French texts and their neighbours, folded once.
    static constexpr char32_t kLatinEnd = 0x250;

    static Letter letterOf(char32_t c)
    {
        Letter letter;
        if (c == kNotUtf8)
            return letter;
        if (isSearchMark(c)) {
            letter.kind = Letter::Mark;
        } else if (QChar::isLetterOrNumber(c)) {
            letter.kind = Letter::Word;
            if (c < kLatinEnd) {
                QString folded;
                appendSearchFoldedLetter(c, folded);
                const QByteArray utf8 = folded.toUtf8();
                if (utf8.size() > 0 && utf8.size() <= qsizetype(sizeof letter.folded)) {
                    std::memcpy(letter.folded, utf8.constData(), size_t(utf8.size()));
                    letter.length = static_cast<unsigned char>(utf8.size());
                }
            }
        }
        return letter;
    }

    static const std::vector<Letter> &latin()
    {
        static const std::vector<Letter> table = [] {
            std::vector<Letter> letters(kLatinEnd);
            for (char32_t c = 0x80; c < kLatinEnd; ++c)
                letters[c] = letterOf(c);
            return letters;
        }();
        return table;
    }

    void appendFolded(char32_t c)
    {
        m_letter.clear();
        appendSearchFoldedLetter(c, m_letter);
        for (qsizetype k = 0; k < m_letter.size(); ++k) {
            char32_t u = m_letter[k].unicode();
            if (m_letter[k].isHighSurrogate() && k + 1 < m_letter.size() &&
                m_letter[k + 1].isLowSurrogate()) {
                u = QChar::surrogateToUcs4(m_letter[k], m_letter[k + 1]);
                ++k;
            }
            appendUtf8(u);
        }
    }

    // What a byte that begins no code point of UTF-8 is read as: not a letter.
    static constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

    // The code point at *i (advanced past it); kNotUtf8 for a byte that begins none.
    static char32_t decode(const unsigned char *s, int size, int *i)
    {
        const unsigned char b = s[*i];
        int length = 0;
        char32_t c = 0;
        if (b >= 0xF0 && b < 0xF5) {
            length = 4;
            c = b & 0x07;
        } else if (b >= 0xE0) {
            length = b < 0xF0 ? 3 : 0;
            c = b & 0x0F;
        } else if (b >= 0xC2) {
            length = 2;
            c = b & 0x1F;
        }
        if (length == 0 || *i + length > size) {
            ++*i;
            return kNotUtf8;
        }
        for (int k = 1; k < length; ++k) {
            const unsigned char n = s[*i + k];
            if ((n & 0xC0) != 0x80) {
                ++*i;
                return kNotUtf8;
            }
            c = (c << 6) | (n & 0x3F);
        }
        *i += length;
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return kNotUtf8;
        return c;
    }

    void appendUtf8(char32_t u)
    {
        if (u < 0x80) {
            m_word.push_back(char(u));
        } else if (u < 0x800) {
            m_word.push_back(char(0xC0 | (u >> 6)));
            m_word.push_back(char(0x80 | (u & 0x3F)));
        } else if (u < 0x10000) {
            m_word.push_back(char(0xE0 | (u >> 12)));
            m_word.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            m_word.push_back(char(0x80 | (u & 0x3F)));
        } else {
            m_word.push_back(char(0xF0 | (u >> 18)));
            m_word.push_back(char(0x80 | ((u >> 12) & 0x3F)));
            m_word.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            m_word.push_back(char(0x80 | (u & 0x3F)));
        }
    }

    // The words met in the text being cut: an open table of their places in m_seen.
    void startText(int size)
    {
        size_t wanted = 64;
        // At most one word for every two bytes; the table is kept at most half full.
        while (wanted < size_t(size) + 2)
            wanted *= 2;
        if (m_slots.size() < wanted || ++m_text == 0) {
            m_slots.assign(qMax(wanted, m_slots.size()), Slot{});
            m_mask = m_slots.size() - 1;
            m_text = 1;
        }
        m_seen.clear();
    }

    bool firstTime()
    {
        // Eight bytes of the word at a time.
        const char *p = m_word.data();
        size_t n = m_word.size();
        std::uint64_t hash = n * 0x9E3779B97F4A7C15ull;
        auto mix = [&hash](std::uint64_t v) {
            hash = (hash ^ v) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        };
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            mix(v);
        }
        if (n > 0) {
            std::uint64_t v = 0;
            for (size_t i = 0; i < n; ++i)
                v |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
            mix(v);
        }
        const size_t mask = m_mask;
        for (size_t k = size_t(hash) & mask;; k = (k + 1) & mask) {
            Slot &slot = m_slots[k];
            if (slot.text != m_text) {
                slot.text = m_text;
                slot.offset = std::uint32_t(m_seen.size());
                slot.length = std::uint32_t(m_word.size());
                m_seen += m_word;
                return true;
            }
            if (slot.length == m_word.size() &&
                std::memcmp(m_seen.data() + slot.offset, m_word.data(), m_word.size()) == 0)
                return false;
        }
    }

    struct Slot {
        std::uint32_t text = 0; // the text it was filled for; another's is empty
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    std::uint32_t m_text = 0;
    size_t m_mask = 0; // the table's size less one (a power of two)
    std::string m_word;
    QString m_letter;
    std::string m_seen;
    std::vector<Slot> m_slots;
};

// The words of the text the writing thread is about to write, cut ahead of time.
thread_local const PrecutWords *t_precut = nullptr;

// One tokenizer per table the engine opens.
class Tokenizer
{
public:
    int tokenize(void *context, int flags, const char *text, int size,
                 int (*token)(void *, int, const char *, int, int, int))
    {
        // A row's text is asked whether it holds a word, never how often or where:
        // each word of a column is given once. A query's words are given as typed.
        const bool once = (flags & FTS5_TOKENIZE_DOCUMENT) != 0;
        if (once && t_precut && t_precut->holdsWordsOf(text, size))
            return t_precut->give(context, token);
        return m_cutter.cut(text, size, once,
                            [&](const char *word, int length, int start, int end) {
                                return token(context, 0, word, length, start, end);
                            });
    }

private:
    WordCutter m_cutter;
};

int createTokenizer(void *, const char **, int argc, Fts5Tokenizer **out)
{
    if (argc != 0)
        return SQLITE_ERROR;
    *out = reinterpret_cast<Fts5Tokenizer *>(new (std::nothrow) Tokenizer);
    return *out ? SQLITE_OK : SQLITE_NOMEM;
}

void deleteTokenizer(Fts5Tokenizer *tokenizer)
{
    delete reinterpret_cast<Tokenizer *>(tokenizer);
}

int tokenize(Fts5Tokenizer *tokenizer, void *context, int flags, const char *text, int size,
             int (*token)(void *, int, const char *, int, int, int))
{
    return reinterpret_cast<Tokenizer *>(tokenizer)->tokenize(context, flags, text, size, token);
}

fts5_api *fts5Of(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_pointer(statement, 1, reinterpret_cast<void *>(&api), "fts5_api_ptr", nullptr);
    (void)sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api && api->iVersion >= 2 ? api : nullptr;
}

} // namespace

struct PrecutWords::Cutter : WordCutter {
};

PrecutWords::PrecutWords() = default;
PrecutWords::PrecutWords(PrecutWords &&) noexcept = default;
PrecutWords &PrecutWords::operator=(PrecutWords &&) noexcept = default;
PrecutWords::~PrecutWords() = default;

void PrecutWords::cut(const QByteArray &text, Cutter &cutter)
{
    m_text = QByteArray();
    m_words.clear();
    if (text.size() > std::numeric_limits<int>::max())
        return; // the engine takes no text as long: it is never matched
    m_words.reserve(size_t(text.size()));
    // Each word followed by a NUL, which no word holds (it separates words).
    const int rc = cutter.cut(text.constData(), int(text.size()), true,
                              [this](const char *word, int length, int, int) {
                                  m_words.append(word, size_t(length));
                                  m_words.push_back('\0');
                                  return SQLITE_OK;
                              });
    if (rc == SQLITE_OK)
        m_text = text; // otherwise the tokenizer cuts the text itself
}

bool PrecutWords::holdsWordsOf(const char *text, int size) const
{
    return size >= 0 && qsizetype(size) == m_text.size() &&
           (text == m_text.constData() || std::memcmp(text, m_text.constData(), size_t(size)) == 0);
}

int PrecutWords::give(void *context, int (*token)(void *, int, const char *, int, int, int)) const
{
    // The engine reads a row's words alone: where they stand in the text is asked
    // only of a query's, which are always cut whole.
    for (size_t at = 0; at < m_words.size();) {
        const size_t length = std::strlen(m_words.data() + at);
        if (const int rc = token(context, 0, m_words.data() + at, int(length), 0, 0);
            rc != SQLITE_OK)
            return rc;
        at += length + 1;
    }
    return SQLITE_OK;
}

std::unique_ptr<PrecutWords::Cutter, PrecutWords::LetGo> PrecutWords::cutter()
{
    return std::unique_ptr<Cutter, LetGo>(new Cutter);
}

void PrecutWords::LetGo::operator()(Cutter *cutter) const
{
    delete cutter;
}

PrecutWords::Use::Use(const PrecutWords &words) : m_before(t_precut)
{
    t_precut = &words;
}

PrecutWords::Use::~Use()
{
    t_precut = m_before;
}

namespace
{

// What a description's index row was made from, told in 64 bits (FNV-1a of the
// text's bytes as the engine keeps them): the check at opening finds a row made
// from another text of the same length.
void fingerprint(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *bytes = static_cast<const unsigned char *>(sqlite3_value_blob(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    std::uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < size && bytes; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    sqlite3_result_int64(context, sqlite3_int64(hash));
}

} // namespace

bool registerSearchTokenizer(const QSqlDatabase &db)
{
    sqlite3 *connection = sqliteHandle(db);
    if (!connection)
        return false;
    if (sqlite3_create_function(connection, "quorv_empreinte", 1,
                                SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                fingerprint, nullptr, nullptr) != SQLITE_OK)
        return false;
    fts5_api *api = fts5Of(connection);
    if (!api)
        return false;
    fts5_tokenizer methods{createTokenizer, deleteTokenizer, tokenize};
    return api->xCreateTokenizer(api, kSearchTokenizer, nullptr, &methods, nullptr) == SQLITE_OK;
}

} // namespace quorv

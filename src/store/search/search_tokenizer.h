#pragma once

// The words of a file's search index are cut and folded by the engine itself, as
// searchFold cuts and folds them (no case, no accents, œ and æ written out): the
// index is made straight from the names and the descriptions' plain text, with no
// folded copy of them written beside it.

#include <QByteArray>

#include <memory>
#include <string>

class QSqlDatabase;

namespace quorv
{

// The name the index's table gives its tokenizer (tokenize='...').
inline constexpr const char *kSearchTokenizer = "quorv_mots";

// Gives an open SQLite connection the tokenizer; false when the engine has no FTS5.
// Every connection that reads or writes the index needs it.
bool registerSearchTokenizer(const QSqlDatabase &db);

// The words of a text cut ahead of its writing, on another thread than the one
// that writes it: while a Use of them is alive on the writing thread, the
// tokenizer gives them for that very text (compared byte for byte) instead of
// cutting it again. Any other text is cut as always.
class PrecutWords
{
public:
    struct Cutter; // its buffers, for one thread
    struct LetGo {
        void operator()(Cutter *cutter) const;
    };
    static std::unique_ptr<Cutter, LetGo> cutter();

    PrecutWords();
    PrecutWords(PrecutWords &&) noexcept;
    PrecutWords &operator=(PrecutWords &&) noexcept;
    ~PrecutWords();

    // Cuts text (UTF-8) as the tokenizer cuts a row's text.
    void cut(const QByteArray &text, Cutter &cutter);
    bool holdsWordsOf(const char *text, int size) const;
    // Gives the words to the engine's callback, as the tokenizer would.
    int give(void *context, int (*token)(void *, int, const char *, int, int, int)) const;

    class Use
    {
    public:
        explicit Use(const PrecutWords &words);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        const PrecutWords *m_before;
    };

private:
    QByteArray m_text;
    std::string m_words;
};

} // namespace quorv

#pragma once

// The words a search compares: texts folded as the lists' type-ahead folds what
// the user types (no case, no accents, the ligatures œ and æ written out), so
// that "oeil" finds « Œil » and "eclair" finds « ÉCLAIR ».

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace quorv
{

// The folded words of a text, each followed by one space, in their order:
// « L'Œil de l'ÉPÉE » gives "l oeil de l epee ". Whatever is neither a letter nor
// a digit (spaces, apostrophes, hyphens, punctuation) only separates words.
QString searchFold(QStringView text);

// How searchFold writes a letter or digit outside ASCII (a code point for which
// QChar::isLetterOrNumber holds), and whether a code point is an accent that
// belongs to the letter before it and weighs nothing.
void appendSearchFoldedLetter(char32_t c, QString &out);
bool isSearchMark(char32_t c);

// The words of what the user typed, folded, without repeats; at most
// kMaxSearchWords words of at most kMaxSearchWordLength letters are kept.
inline constexpr int kMaxSearchWords = 12;
inline constexpr int kMaxSearchWordLength = 60;
QStringList searchWords(QStringView query);

// Whether every word begins one of the folded words of `folded` (as searchFold gives).
bool searchMatches(QStringView folded, const QStringList &words);

// A part of a description to show under a result, with the found words marked.
struct SearchSnippet {
    struct Mark {
        int start = 0;
        int length = 0;
        friend bool operator==(const Mark &, const Mark &) = default;
    };
    QString text;
    QList<Mark> marks; // in the order of the text
};

// The part of `plain` around the first word that one of `words` begins, about
// `length` characters long, cut at word ends, with "…" where it is cut and
// every found word in it marked; the start of the text when no word is found.
// A searched word found only farther than that part reaches gets a part of its
// own, after " … ", the length shared between the parts: every searched word the
// text holds is shown marked. Line ends become spaces.
SearchSnippet searchSnippet(QStringView plain, const QStringList &words, int length = 140);

} // namespace quorv

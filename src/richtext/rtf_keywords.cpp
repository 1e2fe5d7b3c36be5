/*
 * Maps RTF control-word names to the Keyword values that the reader acts on. One table, built on
 * first use and kept for the rest of the run, holds the named words, several of them aliases of
 * one meaning, plus underline variants read as plain underline and destination words whose groups
 * are skipped. keyword() looks a name up in that table and returns an Unknown keyword for anything
 * not in it.
 */
#include "richtext/rtf_keywords.h"

#include <string_view>
#include <unordered_map>

namespace quorv::rtf
{

namespace
{

// A function-local static, so the table is built by the first call and only once, even when first
// calls arrive together. Its string_view keys point at string literals that last for the whole
// program.
const std::unordered_map<std::string_view, Keyword> &keywords()
{
    // The lambda, called at once, lets the table be filled by loops and then kept as const.
    static const std::unordered_map<std::string_view, Keyword> table = [] {
        // Some words share a meaning: striked reads as strike, cb as highlight, qd as qj, lin and
        // rin as li and ri, nestcell as cell, and sect, page and row end a paragraph as par does.
        // A Kw::Char entry carries in ch the UTF-16 unit that the reader puts in place of the
        // word.
        std::unordered_map<std::string_view, Keyword> t{
            {"ansi", {Kw::Ansi}},
            {"ansicpg", {Kw::AnsiCpg}},
            {"pc", {Kw::Pc}},
            {"pca", {Kw::Pca}},
            {"mac", {Kw::Mac}},
            {"deff", {Kw::Deff}},
            {"uc", {Kw::Uc}},
            {"u", {Kw::U}},
            {"fonttbl", {Kw::FontTable}},
            {"colortbl", {Kw::ColorTable}},
            {"f", {Kw::F}},
            {"fcharset", {Kw::FCharset}},
            {"cpg", {Kw::Cpg}},
            {"red", {Kw::Red}},
            {"green", {Kw::Green}},
            {"blue", {Kw::Blue}},
            {"plain", {Kw::Plain}},
            {"b", {Kw::B}},
            {"i", {Kw::I}},
            {"ulnone", {Kw::UlNone}},
            {"strike", {Kw::Strike}},
            {"striked", {Kw::Strike}},
            {"fs", {Kw::Fs}},
            {"cf", {Kw::Cf}},
            {"highlight", {Kw::Highlight}},
            {"cb", {Kw::Highlight}},
            {"pard", {Kw::Pard}},
            {"ql", {Kw::Ql}},
            {"qr", {Kw::Qr}},
            {"qc", {Kw::Qc}},
            {"qj", {Kw::Qj}},
            {"qd", {Kw::Qj}},
            {"li", {Kw::Li}},
            {"lin", {Kw::Li}},
            {"ri", {Kw::Ri}},
            {"rin", {Kw::Ri}},
            {"fi", {Kw::Fi}},
            {"sb", {Kw::Sb}},
            {"sa", {Kw::Sa}},
            {"sl", {Kw::Sl}},
            {"slmult", {Kw::SlMult}},
            {"tx", {Kw::Tx}},
            {"tqr", {Kw::Tqr}},
            {"tqc", {Kw::Tqc}},
            {"tqdec", {Kw::Tqdec}},
            {"par", {Kw::Par}},
            {"viewkind", {Kw::ViewKind}},
            {"upr", {Kw::Upr}},
            {"ud", {Kw::Ud}},
            {"sect", {Kw::Par}},
            {"page", {Kw::Par}},
            {"row", {Kw::Par}},
            {"line", {Kw::Line}},
            {"tab", {Kw::Tab}},
            {"cell", {Kw::Cell}},
            {"nestcell", {Kw::Cell}},
            {"emdash", {Kw::Char, 0x2014}},
            {"endash", {Kw::Char, 0x2013}},
            {"bullet", {Kw::Char, 0x2022}},
            {"lquote", {Kw::Char, 0x2018}},
            {"rquote", {Kw::Char, 0x2019}},
            {"ldblquote", {Kw::Char, 0x201C}},
            {"rdblquote", {Kw::Char, 0x201D}},
            {"emspace", {Kw::Char, 0x2003}},
            {"enspace", {Kw::Char, 0x2002}},
            {"qmspace", {Kw::Char, 0x2005}},
            {"zwj", {Kw::Char, 0x200D}},
            {"zwnj", {Kw::Char, 0x200C}},
            {"zwbo", {Kw::Char, 0x200B}},
            {"ltrmark", {Kw::Char, 0x200E}},
            {"rtlmark", {Kw::Char, 0x200F}},
        };
        // Underline styles all read as underline; the reader keeps no style.
        for (const char *w : {"ul", "ulw", "uld", "uldb", "ulth", "uldash", "uldashd", "uldashdd",
                              "ulwave", "ulhwave", "ululdbwave", "ulthd", "ulthdash", "ulthdashd",
                              "ulthdashdd", "ulthldash", "ulldash"})
            t.emplace(w, Keyword{Kw::Ul});
        // Groups whose content is never text of the document.
        for (const char *w : {"info",
                              "stylesheet",
                              "pict",
                              "object",
                              "header",
                              "headerl",
                              "headerr",
                              "headerf",
                              "footer",
                              "footerl",
                              "footerr",
                              "footerf",
                              "fldinst",
                              "pn",
                              "pntxta",
                              "pntxtb",
                              "listtable",
                              "listoverridetable",
                              "filetbl",
                              "revtbl",
                              "rsidtbl",
                              "xmlnstbl",
                              "footnote",
                              "annotation",
                              "atnid",
                              "atnauthor",
                              "atndate",
                              "atnref",
                              "comment",
                              "xe",
                              "tc",
                              "tcn",
                              "bkmkstart",
                              "bkmkend",
                              "themedata",
                              "colorschememapping",
                              "datastore",
                              "latentstyles",
                              "generator",
                              "userprops",
                              "docvar",
                              "nonshppict",
                              "shppict",
                              "shp",
                              "shpinst",
                              "mmathPr",
                              "fontemb",
                              "fontfile",
                              "objdata",
                              "template",
                              "private",
                              "pgdsctbl",
                              "keywords",
                              "title",
                              "subject",
                              "author",
                              "operator",
                              "doccomm",
                              "company",
                              "falt",
                              "panose",
                              "fchars",
                              "lchars",
                              "passwordhash",
                              "wgrffmtfilter",
                              "defchp",
                              "defpap",
                              "listpicture"})
            t.emplace(w, Keyword{Kw::SkipDest});
        // emplace leaves a key that is already there alone, so a name listed twice keeps its first
        // meaning.
        return t;
    }();
    // Every call returns the same table, by const reference, so no caller can change it.
    return table;
}

} // namespace

// Lookup is exact and case-sensitive: a name in capitals is not found and reads as Unknown.
Keyword keyword(QByteArrayView name)
{
    const auto &table = keywords();
    // The view borrows the bytes of name only for this lookup; nothing of it is kept.
    const auto found = table.find(std::string_view(name.data(), size_t(name.size())));
    // A missing name gives a default Keyword: Kw::Unknown with ch 0.
    return found == table.end() ? Keyword{} : found->second;
}

} // namespace quorv::rtf

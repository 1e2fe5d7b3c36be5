/*
 * Renders a share as one self-contained HTML page, and as the heading-plus-spells fragment that
 * replaces part of that page on a change. The constructor loads the style and the script from Qt
 * resources. It then builds a Content-Security-Policy whose script and style sources are the
 * SHA-256 hashes of exactly those bytes, so page() must insert them unchanged. page() and
 * contents() both use headOf() and spellsOf(), which keeps the ids and markup of the replaced
 * elements identical in both.
 */
#include "table/share_page.h"

#include "richtext/rtf_html_sink.h"

#include <QCryptographicHash>
#include <QFile>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in this file-scope helper.
static void initTablePageResources()
{
    Q_INIT_RESOURCE(quorv_table_page);
}

namespace quorv::table
{

namespace
{

QByteArray resource(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // A resource that cannot be opened yields an empty body, and the hash of that empty text then
    // goes into the policy.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray hashSource(const QByteArray &text)
{
    // Produces the CSP hash-source form: the quoted 'sha256-' prefix followed by the base64
    // digest.
    return "'sha256-" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64() + "'";
}

QByteArray escaped(const QString &text)
{
    QByteArray html;
    RtfHtmlSink::appendEscaped(html, text);
    return html;
}

QByteArray spellCount(qsizetype n)
{
    // One spell reads "1 sort" and three read "3 sorts". Zero never reaches here, since an empty
    // list shows a note instead.
    return QByteArray::number(n) + (n > 1 ? " sorts" : " sort");
}

} // namespace

SharePage::SharePage()
{
    initTablePageResources();
    m_style = resource(":/table/table.css");
    m_script = resource(":/table/table.js");
    // Nothing but the page's own style and script; the page may ask its own server
    // (its events and its contents) and show pictures written into it.
    m_policy = "default-src 'none'; script-src " + hashSource(m_script) + "; style-src " +
               hashSource(m_style) +
               "; img-src data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
               "frame-ancestors 'none'";
}

namespace
{

QByteArray headOf(const ShareContent &content, quint64 version)
{
    const ShareSubject &s = content.subject;
    QByteArray html;
    // The data-version attribute records the share version this markup was built for.
    html += "<header id=\"head\" class=\"wall\" data-version=\"" + QByteArray::number(version) +
            "\"><h1>";
    html += escaped(s.character.isEmpty() ? s.game : s.character);
    html += "</h1><p class=\"game\">";
    html += s.character.isEmpty() ? QByteArray("Tous les sorts du jeu ") + escaped(s.game)
                                  : "Jeu : " + escaped(s.game);
    html += "</p></header>";
    return html;
}

QByteArray spellsOf(const ShareContent &content)
{
    const ShareSubject &s = content.subject;
    QByteArray html;
    // A rough size guess of 4 KiB plus 1 KiB per spell, to limit reallocations.
    html.reserve(4096 + content.spells.size() * 1024);
    html += "<div id=\"spells\" data-count=\"" + QByteArray::number(content.spells.size()) + "\">";
    if (content.gone) {
        html += s.character.isEmpty()
                    ? "<p class=\"note\">Ce jeu n’est plus dans le catalogue.</p>"
                    : "<p class=\"note\">Ce personnage n’est plus dans le catalogue.</p>";
    } else if (content.spells.isEmpty()) {
        html += s.character.isEmpty() ? "<p class=\"note\">Ce jeu n’a aucun sort.</p>"
                                      : "<p class=\"note\">Ce personnage ne connaît encore "
                                        "aucun sort.</p>";
    } else {
        html += "<p id=\"count\" class=\"count\">" + spellCount(content.spells.size()) + "</p>";
    }
    // This loop also runs when the share is gone, but that content has no spells, so only the note
    // is written.
    for (const SharedSpell &spell : content.spells) {
        const QByteArray num = QByteArray::number(spell.num);
        html += "<details class=\"spell\" id=\"s" + num + "\" data-num=\"" + num +
                "\"><summary><span class=\"nm\">";
        html += escaped(spell.name);
        html += "</span></summary><div class=\"desc\">";
        // The description is inserted unescaped because it is already HTML from the RTF sink,
        // unlike the name, which is escaped.
        html += spell.html;
        html += "</div></details>";
    }
    html += "</div>";
    return html;
}

} // namespace

QByteArray SharePage::contents(const ShareContent &content, quint64 version)
{
    return headOf(content, version) + spellsOf(content);
}

QByteArray SharePage::page(const ShareContent &content, quint64 version) const
{
    const ShareSubject &s = content.subject;
    QByteArray html;
    html += "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<meta name=\"referrer\" content=\"no-referrer\">"
            "<meta name=\"color-scheme\" content=\"light\"><title>";
    html += escaped(s.character.isEmpty() ? s.game : s.character);
    html += " — QUORV</title><style>";
    // The style is inserted byte for byte, since its hash in the policy was computed over exactly
    // this text.
    html += m_style;
    html += "</style></head><body>";
    html += headOf(content, version);
    html += "<div id=\"tools\" class=\"tools\">"
            "<input id=\"q\" type=\"search\" placeholder=\"Chercher un sort\" "
            "aria-label=\"Chercher un sort\" autocomplete=\"off\" maxlength=\"200\">"
            "<button id=\"cards\" type=\"button\" aria-pressed=\"false\">Cartes</button></div>"
            "<p id=\"none\" class=\"note\" hidden>Aucun sort ne répond à cette recherche.</p>";
    html += spellsOf(content);
    html += "<footer><span id=\"live\" class=\"live\">À jour</span> · QUORV</footer><script>";
    // The same holds for the script and its hash in script-src.
    html += m_script;
    html += "</script></body></html>";
    return html;
}

} // namespace quorv::table

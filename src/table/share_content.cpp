/*
 * Builds what a share shows from the catalogue and keeps it aimed at the right game or character
 * across renames. read() gathers a whole game's spells or one character's chosen spells. It turns
 * each description into HTML through a cache keyed by its RTF text, and records the names of the
 * characters in the subject's game. follow() compares against that record to detect a rename when
 * a change only says that everything may have changed, so it relies on an earlier read() of the
 * same game.
 */
#include "table/share_content.h"

#include "richtext/rtf_html_sink.h"
#include "store/catalogue.h"
#include "store/chosen_list.h"

namespace quorv::table
{

QByteArray ShareReader::htmlOf(const QString &rtf)
{
    if (const auto it = m_html.constFind(rtf); it != m_html.constEnd())
        return *it;
    // The cache holds the descriptions of the spells shown, and a few that were;
    // it starts again when it grows past that.
    if (m_html.size() > 20000)
        m_html.clear();
    const QByteArray html = RtfHtmlSink::ofStoredRtf(rtf);
    m_html.insert(rtf, html);
    return html;
}

Result<ShareContent> ShareReader::read(Catalogue &catalogue, const ShareSubject &subject)
{
    ShareContent content;
    content.subject = subject;
    QList<SpellRef> refs;
    if (subject.character.isEmpty()) {
        const Result<bool> exists = catalogue.gameExists(subject.game);
        if (!exists)
            return exists.failure();
        // A missing game is not a failure: the content comes back marked gone, with no spells.
        if (!*exists) {
            content.gone = true;
            return content;
        }
        Result<QList<SpellRef>> spells = catalogue.spellsOfGame(subject.game);
        if (!spells)
            return spells.failure();
        refs = std::move(*spells);
    } else {
        const Result<QList<CharacterRef>> characters = catalogue.characters();
        if (!characters)
            return characters.failure();
        // Names of characters are unique over the catalogue: the character is found
        // by its name, and its game renamed is followed.
        bool found = false;
        for (const CharacterRef &c : *characters)
            if (c.name == subject.character) {
                content.subject.game = c.game;
                found = true;
            }
        QStringList ofGame;
        for (const CharacterRef &c : *characters)
            if (c.game == content.subject.game)
                ofGame << c.name;
        // The list is recorded even when the character is not found, so follow() can compare
        // against it later.
        m_charactersOfGame.insert(content.subject.game, ofGame);
        if (!found) {
            content.gone = true;
            return content;
        }
        const Result<std::optional<QString>> chosen = catalogue.chosenOf(subject.character);
        if (!chosen)
            return chosen.failure();
        // A character without a chosen list is reported as gone too.
        if (!*chosen) {
            content.gone = true;
            return content;
        }
        Result<QList<SpellRef>> known =
            catalogue.resolve(bQuorv::Decouper(**chosen, QStringLiteral(",")));
        if (!known)
            return known.failure();
        refs = std::move(*known);
        // A game's spells keep the catalogue's order, and only a character's spells are sorted by
        // name.
        sortByName(refs);
    }
    content.spells.reserve(refs.size());
    for (const SpellRef &ref : refs) {
        const Result<std::optional<Spell>> spell = catalogue.spell(ref.num);
        if (!spell)
            return spell.failure();
        if (!*spell)
            continue; // deleted since the list was read: the next change brings it
        content.spells.append({ref.num, (*spell)->name, htmlOf((*spell)->description)});
    }
    return content;
}

Result<ShareSubject> ShareReader::follow(Catalogue &catalogue, const ShareSubject &subject,
                                         const CatalogueChange &change)
{
    using What = CatalogueChange::What;
    // A game rename applies to both kinds of subject and keeps the character name.
    if (change.what == What::Game && change.name == subject.game && !change.renamedTo.isEmpty())
        return ShareSubject{change.renamedTo, subject.character};
    if (subject.character.isEmpty())
        return subject;
    if (change.what == What::Character && change.name == subject.character &&
        !change.renamedTo.isEmpty())
        return ShareSubject{subject.game, change.renamedTo};
    if (change.what != What::Everything)
        return subject;
    const QStringList before = m_charactersOfGame.value(subject.game);
    const Result<QList<CharacterRef>> characters = catalogue.characters();
    if (!characters)
        return characters.failure();
    QStringList appeared;
    bool still = false;
    for (const CharacterRef &c : *characters) {
        if (c.game != subject.game)
            continue;
        still = still || c.name == subject.character;
        if (!before.contains(c.name))
            appeared << c.name;
    }
    // For example, with A and B recorded, B as the subject, and A and C now present: B is gone and
    // only C appeared, so the subject becomes C. If B were still there, if nothing was recorded,
    // or if two names appeared, the subject would stay as it is.
    if (still || before.isEmpty() || appeared.size() != 1)
        return subject;
    return ShareSubject{subject.game, appeared.front()};
}

} // namespace quorv::table

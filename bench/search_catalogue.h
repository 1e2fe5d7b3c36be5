/*
 * Builds the same ten thousand spells on every run for the search benchmarks and writes them into
 * a catalogue. frenchWords supplies the vocabulary, and searchSpells draws each spell's name and
 * RTF description from it with a fixed seed. rtfEscaped turns the letters of each sentence into
 * RTF escapes before the sentence joins the description. fillSearchCatalogue stores the spells,
 * numbered from 1, in one transaction on an open, empty catalogue.
 */
#pragma once
// A catalogue of ten thousand spells in ten games, each with a description of
// about 2 KB of French text written as the editor writes RTF, for the search
// benchmarks of the file and of the server.
#include "store/catalogue.h"

#include <QRandomGenerator>
#include <QStringList>

namespace quorv::bench
{

inline constexpr int kSearchSpells = 10000;

inline const QStringList &frenchWords()
{
    // Built once, at the first call; each piece of the literal ends with one space, so the split
    // yields no empty word.
    static const QStringList words = QStringLiteral(
        "le la les un une des de du et ou qui que dont sort sorts lance lancer ralentit "
        "ralentissement ennemi ennemis flamme flammes boule feu éclair œil cœur épée bouclier "
        "lumière ténèbres ombre glace givre tempête foudre terre pierre eau vague vent souffle "
        "esprit âme mage prêtre guerrier voleur portée durée cible cibles zone rayon mètres "
        "tour tours round rounds dégâts points vie soin soigne guérit protège protection "
        "invoque invocation créature démon ange dragon élémentaire poison maladie charme "
        "sommeil peur terreur illusion invisible vol lévitation téléportation porte mur "
        "barrière résistance jet sauvegarde réussi échoue moitié double niveau lanceur "
        "concentration composante verbale gestuelle matérielle rituel incantation puissance "
        "magie arcane divine nature forêt château caverne nuit jour aube crépuscule sang os "
        "crâne fantôme spectre liche nécromancie évocation abjuration transmutation "
        "divination enchantement métal arme armure anneau bâton baguette parchemin potion "
        "aveugle sourd muet paralysé étourdi renversé agrippé entravé épuisé")
                                          .split(QLatin1Char(' '));
    return words;
}

// Text of the editor's RTF: letters outside ASCII as \'xx (cp1252).
inline QString rtfEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 64);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            out += c;
        else if (u == 0x153)
            out += QStringLiteral("\\'9c");
        else if (u == 0x152)
            out += QStringLiteral("\\'8c");
        else if (u < 0x100)
            out += QStringLiteral("\\'%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1?").arg(int(u));
    }
    return out;
}

struct SearchSpell {
    QString game;
    QString name;
    QString description;
};

// The same spells on every run.
inline QList<SearchSpell> searchSpells()
{
    QRandomGenerator random(1234);
    const QStringList &words = frenchWords();
    // Every draw shares one generator, so reordering or adding a draw changes all later spells.
    auto word = [&] { return words[random.bounded(int(words.size()))]; };
    QList<SearchSpell> spells;
    spells.reserve(kSearchSpells);
    for (int i = 0; i < kSearchSpells; ++i) {
        SearchSpell s;
        // i % 10 puts one thousand spells in each of the ten games.
        s.game = QStringLiteral("JEU %1").arg(i % 10);
        QString name = word();
        name[0] = name[0].toUpper();
        // The trailing index makes each name distinct, as in "Feu ombre 42".
        s.name = name + QLatin1Char(' ') + word() + QLatin1Char(' ') + QString::number(i);
        QString body;
        // The size is measured after escaping, so each escape counts toward the roughly 2000
        // characters.
        while (body.size() < 2000) {
            QString sentence = word();
            sentence[0] = sentence[0].toUpper();
            const int n = 6 + random.bounded(10);
            for (int k = 0; k < n; ++k)
                sentence += QLatin1Char(' ') + word();
            body += rtfEscaped(sentence) + QStringLiteral(". ");
            // About one sentence in four closes a paragraph.
            if (random.bounded(4) == 0)
                body += QStringLiteral("\\par\r\n");
        }
        s.description = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss "
                                       "Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 ") +
                        body + QStringLiteral("\\par\r\n}\r\n");
        spells.append(s);
    }
    return spells;
}

// Fills an open, empty catalogue with those spells, in one transaction.
inline Result<void> fillSearchCatalogue(Catalogue &catalogue)
{
    const QList<SearchSpell> spells = searchSpells();
    return catalogue.inTransaction([&]() -> Result<void> {
        QList<SpellRecord> batch;
        int num = 0;
        for (const SearchSpell &s : spells) {
            batch.append({++num, s.game, s.name, s.description});
            // Rows go in groups of 500; with 10000 spells that makes twenty full groups, so the
            // leftover batch is empty.
            if (batch.size() == 500) {
                if (Result<void> added = catalogue.addNumberedSpells(batch); !added)
                    return added;
                batch.clear();
            }
        }
        // The leftover batch is empty whenever the count is a multiple of 500, and then nothing
        // more is added.
        if (batch.isEmpty())
            return {};
        return catalogue.addNumberedSpells(batch);
    });
}

} // namespace quorv::bench

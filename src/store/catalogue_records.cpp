#include "store/catalogue.h"

#include "store/statements.h"

namespace quorv
{

bool Catalogue::readSpells(const std::function<bool(const SpellRecord &)> &visit)
{
    m_error.clear();
    QUORV_RUN(s, sql::kAllSpells);
    if (!s.ok)
        return false;
    SpellRecord record;
    while (s.query.next()) {
        record.num = s.query.value(0).toInt();
        record.game = s.query.value(1).toString();
        record.name = s.query.value(2).toString();
        record.description = s.query.value(3).toString();
        if (!visit(record))
            return false;
    }
    if (s.query.lastError().isValid())
        return fail(QStringLiteral("Le catalogue"), explain(s.query.lastError()));
    return true;
}

bool Catalogue::readCharacters(const std::function<bool(const CharacterRecord &)> &visit)
{
    m_error.clear();
    QUORV_RUN(s, m_dialect->allCharacters);
    if (!s.ok)
        return false;
    CharacterRecord record;
    while (s.query.next()) {
        record.name = s.query.value(0).toString();
        record.game = s.query.value(1).toString();
        record.chosen = s.query.value(2).toString();
        if (!visit(record))
            return false;
    }
    if (s.query.lastError().isValid())
        return fail(QStringLiteral("Le catalogue"), explain(s.query.lastError()));
    return true;
}

int Catalogue::highestNumberGiven()
{
    m_error.clear();
    QUORV_RUN(s, m_dialect->highestNumberGiven);
    if (!s.ok || !s.query.next())
        return 0;
    return s.query.value(0).toInt();
}

std::optional<bool> Catalogue::isEmpty()
{
    m_error.clear();
    QUORV_RUN(s, sql::kIsEmpty);
    if (!s.ok || !s.query.next())
        return std::nullopt;
    return s.query.value(0).toBool();
}

bool Catalogue::addNumberedSpell(const SpellRecord &spell)
{
    m_error.clear();
    if (!mayChange())
        return false;
    return withIndex([&] {
        QUORV_RUN(s, sql::kAddNumberedSpell, spell.num, spell.game, spell.name,
                  spell.description);
        return s.ok && writeIndexRows({{spell.num, spell.name, spell.description}});
    });
}

bool Catalogue::addNumberedSpells(const QList<SpellRecord> &spells)
{
    if (!m_dialect->addNumberedSpells) {
        for (const SpellRecord &spell : spells)
            if (!addNumberedSpell(spell))
                return false;
        return true;
    }
    if (!mayChange())
        return false;
    // The whole batch in one statement: four bound arrays, one element per spell.
    auto textArray = [](QString &array, const QString &value) {
        array += array.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
        array += QLatin1Char('"');
        for (const QChar c : value) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                array += QLatin1Char('\\');
            array += c;
        }
        array += QLatin1Char('"');
    };
    QString nums, games, names, descriptions;
    for (const SpellRecord &spell : spells) {
        nums += (nums.isEmpty() ? QLatin1Char('{') : QLatin1Char(',')) + QString::number(spell.num);
        textArray(games, spell.game);
        textArray(names, spell.name);
        textArray(descriptions, spell.description);
    }
    if (spells.isEmpty())
        return true;
    for (QString *array : {&nums, &games, &names, &descriptions})
        *array += QLatin1Char('}');
    m_error.clear();
    return withIndex([&] {
        QUORV_RUN(s, m_dialect->addNumberedSpells, nums, games, names, descriptions);
        if (!s.ok)
            return false;
        QList<IndexRowSource> rows;
        rows.reserve(spells.size());
        for (const SpellRecord &spell : spells)
            rows.append({spell.num, spell.name, spell.description});
        return writeIndexRows(rows);
    });
}

bool Catalogue::addCharacterRecord(const CharacterRecord &character)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kAddCharacterRecord, character.name, character.game, character.chosen);
    return s.ok;
}

bool Catalogue::numberNewSpellsAfter(int highest)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(raise, m_dialect->raiseNumbering, highest, highest);
    if (!raise.ok || !m_dialect->startNumbering)
        return raise.ok;
    QUORV_RUN(start, m_dialect->startNumbering, highest);
    return start.ok;
}

} // namespace quorv

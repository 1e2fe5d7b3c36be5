/*
 * Reads and adds the catalogue's spells and characters through the catalogue's statement helpers,
 * choosing the statement from m_dialect where file and server catalogues differ. Reads hand each
 * row to a visitor, which may stop the read early by returning false. Each change first asks
 * mayChange, which refuses on a catalogue that may only be consulted and otherwise runs the
 * before-change hook. It then runs its statement, index rows and announcement inside one call to
 * atomically, so a failing step returns its failure from there.
 */
#include "store/catalogue.h"

#include "store/statements.h"

namespace quorv
{

Result<void> Catalogue::readSpells(const std::function<bool(const SpellRecord &)> &visit)
{
    Result<QSqlQuery> s = run(readStatement(sql::kAllSpells));
    if (!s)
        return s.failure();
    // One record is filled afresh for every row, so a visitor must copy whatever it keeps.
    SpellRecord record;
    while (s->next()) {
        record.num = s->value(0).toInt();
        record.game = s->value(1).toString();
        record.name = s->value(2).toString();
        record.description = s->value(3).toString();
        // A visitor that returns false ends the read at once, as a success, without reading the
        // remaining rows.
        if (!visit(record))
            return {};
    }
    return readToTheEnd(*s);
}

Result<void> Catalogue::readCharacters(const std::function<bool(const CharacterRecord &)> &visit)
{
    Result<QSqlQuery> s = run(readStatement(m_dialect->allCharacters));
    if (!s)
        return s.failure();
    CharacterRecord record;
    while (s->next()) {
        record.name = s->value(0).toString();
        record.game = s->value(1).toString();
        record.chosen = s->value(2).toString();
        if (!visit(record))
            return {};
    }
    return readToTheEnd(*s);
}

Result<int> Catalogue::highestNumberGiven()
{
    Result<QSqlQuery> s = run(readStatement(m_dialect->highestNumberGiven));
    if (!s)
        return s.failure();
    // No counter yet: no number was ever given.
    if (!s->next()) {
        if (Result<void> end = readToTheEnd(*s); !end)
            return end.failure();
        return 0;
    }
    return s->value(0).toInt();
}

Result<bool> Catalogue::isEmpty()
{
    Result<QSqlQuery> s = run(readStatement(sql::kIsEmpty));
    if (!s)
        return s.failure();
    // A count that yields no row at all is taken as a failure, with the statement's own error.
    if (!s->next())
        return failure(QStringLiteral("Le catalogue"), explain(s->lastError()));
    return s->value(0).toBool();
}

Result<void> Catalogue::addNumberedSpell(const SpellRecord &spell)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        if (Result<void> s = runChange(sql::kAddNumberedSpell,
                                       {spell.num, spell.game, spell.name, spell.description});
            !s)
            return s;
        if (Result<void> indexed = writeIndexRows({{spell.num, spell.name, spell.description}});
            !indexed)
            return indexed;
        return announce(CatalogueChange::What::Spells, spell.game);
    });
}

Result<void> Catalogue::addNumberedSpells(const QList<SpellRecord> &spells)
{
    // Without a batch statement, each spell goes through addNumberedSpell on its own, with its own
    // check and transaction. The first failure stops the loop, and the spells already added stay.
    if (!m_dialect->addNumberedSpells) {
        for (const SpellRecord &spell : spells)
            if (Result<void> added = addNumberedSpell(spell); !added)
                return added;
        return {};
    }
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    // The whole batch in one statement: four bound arrays, one element per spell.
    QString nums, games, names, descriptions;
    // For nums 3 and 7 this builds "{3,7", and the closing brace below makes it "{3,7}".
    for (const SpellRecord &spell : spells) {
        nums += (nums.isEmpty() ? QLatin1Char('{') : QLatin1Char(',')) + QString::number(spell.num);
        appendArrayText(games, spell.game);
        appendArrayText(names, spell.name);
        appendArrayText(descriptions, spell.description);
    }
    // An empty list writes nothing, but only after mayChange has already run the before-change
    // hook.
    if (spells.isEmpty())
        return {};
    for (QString *array : {&nums, &games, &names, &descriptions})
        *array += QLatin1Char('}');
    return atomically([&]() -> Result<void> {
        if (Result<QSqlQuery> s = run(
                changeStatement(m_dialect->addNumberedSpells, {nums, games, names, descriptions}));
            !s)
            return s.failure();
        QList<IndexRowSource> rows;
        rows.reserve(spells.size());
        for (const SpellRecord &spell : spells)
            rows.append({spell.num, spell.name, spell.description});
        if (Result<void> indexed = writeIndexRows(rows); !indexed)
            return indexed;
        // The spells of several games, possibly: no one game is named.
        return announce(CatalogueChange::What::Spells, QString());
    });
}

Result<void> Catalogue::addCharacterRecord(const CharacterRecord &character)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    return atomically([&]() -> Result<void> {
        if (Result<void> s = runChange(sql::kAddCharacterRecord,
                                       {character.name, character.game, character.chosen});
            !s)
            return s;
        return announce(CatalogueChange::What::Character, character.name);
    });
}

Result<void> Catalogue::numberNewSpellsAfter(int highest)
{
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed;
    // The dialect's raiseNumbering takes the highest number twice, as its two bound values.
    if (Result<void> raise = runChange(m_dialect->raiseNumbering, {highest, highest}); !raise)
        return raise;
    // Only a dialect with a startNumbering statement runs this second step.
    if (!m_dialect->startNumbering)
        return {};
    if (Result<void> start = runChange(m_dialect->startNumbering, {highest}); !start)
        return start;
    return {};
}

} // namespace quorv

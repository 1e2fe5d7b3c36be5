#include "store/quoting.h"
#include "store/sharing/game_file.h"
#include "store/sharing/game_transfer.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <unistd.h>

namespace quorv
{

namespace
{

// What goes through the pipe, as frames of a kind and a length, then the payload.
enum Kind : quint32 {
    FrameGamesEnd = 1, // the file is checked and its games listed
    FrameFailed = 2,   // the French message
    FrameGame = 3,     // a game's name
    FrameSpell = 4,    // number, game, name, description
    FrameSpellsEnd = 5,
    FrameCharacter = 6, // name, game, chosen
    FrameCharactersEnd = 7,
};

// What a frame may hold: the longest texts the reader hands on, in UTF-16 units.
constexpr qint32 kLongestGame = 2 * kGameNameLimit;
constexpr qint32 kLongestMessage = 4096;
constexpr qint64 kLongestPayload = qint64(2) * kLongestValueInFile + 4096;
// The engine's own memory in the reading process: the rest of its limit is left
// to what the reading itself holds.
constexpr qint64 kEngineHeap = qint64(64) << 20;

// The reading process: opens and checks the file, then lists its games (game is
// null) or sends a game's spells and characters, then ends. Never returns.
[[noreturn]] void readInChild(int fd, const QString &path, const QString &game)
{
    sqlite3_hard_heap_limit64(kEngineHeap);
    FrameWriter out(fd);
    GameFileReader reader;
    auto failed = [&](const Failure &failure) {
        out.text(failure.message.left(kLongestMessage)).send(FrameFailed);
        _exit(0);
    };
    if (Result<void> opened = reader.open(path); !opened)
        failed(opened.failure());
    if (game.isNull()) {
        const Result<QStringList> games = reader.games();
        if (!games)
            failed(games.failure());
        for (const QString &name : *games)
            if (!out.text(name).send(FrameGame))
                _exit(0);
        out.send(FrameGamesEnd);
        _exit(0);
    }
    bool gone = false;
    const Result<void> spells = reader.readSpells(game, [&](const SpellRecord &s) {
        gone = !out.number(s.num).text(s.game).text(s.name).text(s.description).send(FrameSpell);
        return !gone;
    });
    if (gone)
        _exit(0);
    if (!spells)
        failed(spells.failure());
    if (!out.send(FrameSpellsEnd))
        _exit(0);
    const Result<void> characters = reader.readCharacters(game, [&](const CharacterRecord &c) {
        gone = !out.text(c.name).text(c.game).text(c.chosen).send(FrameCharacter);
        return !gone;
    });
    if (gone)
        _exit(0);
    if (!characters)
        failed(characters.failure());
    out.send(FrameCharactersEnd);
    _exit(0);
}

} // namespace

GameFileChild::GameFileChild() = default;
GameFileChild::~GameFileChild() = default;

Failure GameFileChild::failed()
{
    QString how = QStringLiteral("sa lecture s'est arrêtée net (elle demandait peut-être plus "
                                 "de mémoire que permis)");
    if (m_reading) {
        if (m_reading->overTime())
            how = QStringLiteral("sa lecture a dépassé le temps permis");
        else if (m_reading->end() == ChildReading::End::Garbled)
            how = QStringLiteral("sa lecture a donné des données incohérentes");
    }
    collect();
    const QString why = how + QStringLiteral(", et elle a été abandonnée");
    return {
        QStringLiteral("Le fichier %1 ne peut pas être importé : %2.").arg(quotedPath(m_path), why),
        why};
}

Failure GameFileChild::refused(const QByteArray &payload)
{
    PayloadReader in(payload);
    QString message;
    if (!in.text(message, kLongestMessage) || !in.atEnd()) {
        m_reading->garbled();
        return failed();
    }
    collect();
    return {message, {}};
}

void GameFileChild::collect()
{
    if (!m_reading)
        return;
    m_reading->stop();
    m_lastMemory = std::max<qint64>(0, m_reading->peakMemory() - m_reading->memoryAtStart());
    m_reading.reset();
}

bool GameFileChild::startReading(const QString &game)
{
    collect();
    m_reading = std::make_unique<ChildReading>();
    m_readingGame = game;
    m_spellsDone = false;
    const QString path = m_path;
    return m_reading->start(m_limits, FrameCharactersEnd, kLongestPayload,
                            [&](int fd) { readInChild(fd, path, game); });
}

Result<void> GameFileChild::open(const QString &path, const ChildLimits &limits)
{
    collect();
    m_games.clear();
    m_limits = limits;
    m_path = QFileInfo(path).absoluteFilePath();
    if (!startReading(QString())) {
        m_reading.reset();
        return Failure{QStringLiteral("Le fichier %1 ne peut pas être importé : le système "
                                      "refuse de lancer sa lecture.")
                           .arg(quotedPath(m_path)),
                       {}};
    }
    quint32 kind = 0;
    QByteArray payload;
    QString name;
    for (;;) {
        if (!m_reading->next(kind, payload))
            return failed();
        if (kind == FrameFailed)
            return refused(payload);
        PayloadReader in(payload);
        if (kind == FrameGamesEnd && in.atEnd())
            break;
        // The reader sends each game once, checked: anything else is nonsense.
        if (kind != FrameGame || !in.text(name, kLongestGame) || !in.atEnd() || name.isEmpty() ||
            hasControlCharacters(name) || m_games.size() >= kMostGamesInFile) {
            m_reading->garbled();
            return failed();
        }
        m_games.append(name);
    }
    collect();
    return {};
}

Result<void> GameFileChild::readSpells(const QString &game,
                                       const std::function<bool(const SpellRecord &)> &visit)
{
    // Each pass reads the file again.
    if (!m_reading || m_spellsDone || m_readingGame != game)
        if (!startReading(game))
            return failed();
    quint32 kind = 0;
    QByteArray payload;
    SpellRecord record;
    for (;;) {
        if (!m_reading->next(kind, payload))
            return failed();
        if (kind == FrameFailed)
            return refused(payload);
        PayloadReader in(payload);
        if (kind == FrameSpellsEnd && in.atEnd()) {
            m_spellsDone = true;
            return {};
        }
        if (kind != FrameSpell || !in.number(record.num) || !in.text(record.game, kLongestGame) ||
            !in.text(record.name, kSpellNameLimit) ||
            !in.text(record.description, kDescriptionLimit) || !in.atEnd() || record.game != game) {
            m_reading->garbled();
            return failed();
        }
        if (!visit(record)) {
            // The rest is not wanted: the reading stops.
            collect();
            return {};
        }
    }
}

Result<void>
GameFileChild::readCharacters(const QString &game,
                              const std::function<bool(const CharacterRecord &)> &visit)
{
    if (!m_reading || m_readingGame != game)
        if (!startReading(game))
            return failed();
    // The spells come first in the pipe: passed over when nobody read them.
    if (!m_spellsDone)
        if (Result<void> passed = readSpells(game, [](const SpellRecord &) { return true; });
            !passed)
            return passed;
    quint32 kind = 0;
    QByteArray payload;
    CharacterRecord record;
    for (;;) {
        if (!m_reading->next(kind, payload))
            return failed();
        if (kind == FrameFailed)
            return refused(payload);
        PayloadReader in(payload);
        if (kind == FrameCharactersEnd && in.atEnd()) {
            collect();
            return {};
        }
        if (kind != FrameCharacter || !in.text(record.name, kLongestGame) ||
            !in.text(record.game, kLongestGame) || !in.text(record.chosen, kLongestValueInFile) ||
            !in.atEnd() || record.game != game) {
            m_reading->garbled();
            return failed();
        }
        if (!visit(record)) {
            collect();
            return {};
        }
    }
}

} // namespace quorv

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

// What goes through the socket, as frames of a kind and a length, then the payload.
enum Kind : quint32 {
    FrameGamesEnd = 1, // the file is checked and its games listed
    FrameFailed = 2,   // the French message
    FrameGame = 3,     // a game's name
    FrameSpell = 4,    // number, game, name, description
    FrameSpellsEnd = 5,
    FrameCharacter = 6, // name, game, chosen
    FrameCharactersEnd = 7,
};

// What the program asks, once the games are listed: a game's spells and characters.
enum Request : quint32 {
    AskGame = 1, // the game's name
};

// What a frame may hold: the longest texts the reader hands on, in UTF-16 units.
constexpr qint32 kLongestGame = 2 * kGameNameLimit;
constexpr qint32 kLongestMessage = 4096;
constexpr qint64 kLongestPayload = qint64(2) * kLongestValueInFile + 4096;
// The engine's own memory in the reading process: the rest of its limit is left
// to what the reading itself holds.
constexpr qint64 kEngineHeap = qint64(64) << 20;

// The reading process: opens and checks the file and lists its games, then sends
// the spells and characters of each game the program asks for, until the program
// has gone. Never returns.
[[noreturn]] void readInChild(int fd, const QString &path)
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
    const Result<QStringList> games = reader.games();
    if (!games)
        failed(games.failure());
    for (const QString &name : *games)
        if (!out.text(name).queue(FrameGame))
            _exit(0);
    if (!out.send(FrameGamesEnd))
        _exit(0);
    quint32 kind = 0;
    QByteArray payload;
    QString game;
    while (readRequest(fd, AskGame, 4096, kind, payload)) {
        PayloadReader in(payload);
        if (!in.text(game, kLongestGame) || !in.atEnd())
            _exit(0);
        bool gone = false;
        const Result<void> spells = reader.readSpells(game, [&](const SpellRecord &s) {
            gone =
                !out.number(s.num).text(s.game).text(s.name).text(s.description).queue(FrameSpell);
            return !gone;
        });
        if (gone)
            _exit(0);
        if (!spells)
            failed(spells.failure());
        if (!out.queue(FrameSpellsEnd))
            _exit(0);
        const Result<void> characters = reader.readCharacters(game, [&](const CharacterRecord &c) {
            gone = !out.text(c.name).text(c.game).text(c.chosen).queue(FrameCharacter);
            return !gone;
        });
        if (gone)
            _exit(0);
        if (!characters)
            failed(characters.failure());
        if (!out.send(FrameCharactersEnd))
            _exit(0);
    }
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

qint64 GameFileChild::lastReadingMemory() const
{
    if (!m_reading)
        return m_lastMemory;
    return std::max<qint64>(0, m_reading->peakMemory() - m_reading->memoryAtStart());
}

Result<void> GameFileChild::begin()
{
    collect();
    m_reading = std::make_unique<ChildReading>();
    const QString path = m_path;
    if (!m_reading->start(m_limits, FrameCharactersEnd, kLongestPayload,
                          [&](int fd) { readInChild(fd, path); })) {
        m_reading.reset();
        return Failure{QStringLiteral("Le fichier %1 ne peut pas être importé : le système "
                                      "refuse de lancer sa lecture.")
                           .arg(quotedPath(m_path)),
                       {}};
    }
    m_phase = Phase::Idle;
    QByteArray payload;
    QString name;
    QStringList games;
    for (;;) {
        const Result<bool> more = nextRecord(FrameGame, FrameGamesEnd, payload);
        if (!more)
            return more.failure();
        if (!*more)
            break;
        PayloadReader in(payload);
        // The reader sends each game once, checked: anything else is nonsense.
        if (!in.text(name, kLongestGame) || !in.atEnd() || name.isEmpty() ||
            hasControlCharacters(name) || games.size() >= kMostGamesInFile) {
            m_reading->garbled();
            return failed();
        }
        games.append(name);
    }
    if (m_games.isEmpty())
        m_games = games;
    return {};
}

Result<bool> GameFileChild::nextRecord(quint32 record, quint32 end, QByteArray &payload)
{
    quint32 kind = 0;
    if (!m_reading->next(kind, payload))
        return failed();
    if (kind == FrameFailed)
        return refused(payload);
    if (kind == end && payload.isEmpty())
        return false;
    if (kind != record) {
        m_reading->garbled();
        return failed();
    }
    return true;
}

Result<void> GameFileChild::open(const QString &path, const ChildLimits &limits)
{
    collect();
    m_games.clear();
    m_limits = limits;
    m_path = QFileInfo(path).absoluteFilePath();
    // The process stays, waiting to be asked for a game: the import that follows
    // reads the file as it was checked, without opening it again.
    return begin();
}

Result<void> GameFileChild::ask(const QString &game)
{
    // The process takes a request once it has sent all it was asked: a reading
    // under way for another game, or left before its end, takes a new process.
    if (!m_reading || m_phase != Phase::Idle)
        if (Result<void> begun = begin(); !begun)
            return begun;
    if (!m_reading->ask(AskGame, game))
        return failed();
    m_readingGame = game;
    m_phase = Phase::Spells;
    return {};
}

Result<void> GameFileChild::readSpells(const QString &game,
                                       const std::function<bool(const SpellRecord &)> &visit)
{
    if (!m_reading || m_phase != Phase::Spells || m_readingGame != game)
        if (Result<void> asked = ask(game); !asked)
            return asked;
    QByteArray payload;
    SpellRecord record;
    for (;;) {
        const Result<bool> more = nextRecord(FrameSpell, FrameSpellsEnd, payload);
        if (!more)
            return more.failure();
        if (!*more) {
            m_phase = Phase::Characters;
            return {};
        }
        PayloadReader in(payload);
        if (!in.number(record.num) || !in.text(record.game, kLongestGame) ||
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
    if (!m_reading || m_phase == Phase::Idle || m_readingGame != game)
        if (Result<void> asked = ask(game); !asked)
            return asked;
    // The spells come first: passed over when nobody read them.
    if (m_phase == Phase::Spells)
        if (Result<void> passed = readSpells(game, [](const SpellRecord &) { return true; });
            !passed)
            return passed;
    QByteArray payload;
    CharacterRecord record;
    for (;;) {
        const Result<bool> more = nextRecord(FrameCharacter, FrameCharactersEnd, payload);
        if (!more)
            return more.failure();
        if (!*more) {
            m_phase = Phase::Idle;
            return {};
        }
        PayloadReader in(payload);
        if (!in.text(record.name, kLongestGame) ||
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

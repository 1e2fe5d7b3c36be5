/*
 * Reads the Access catalogue through a child process: open() starts a ChildReading whose child
 * runs readInChild, which opens the file with AccessReader and writes frames to the descriptor,
 * and the parent reads them back with PayloadReader. The first frame is FrameOpened with the
 * highest number, or FrameFailed; spell frames then end with FrameSpellsEnd and character frames
 * with FrameCharactersEnd. m_reading holds the running stream and m_spellsDone tells how far it
 * has gone, so readSpells then readCharacters use up one pass, and any other order starts a new
 * one through readAgain. Each failure goes through fail(), which drops the stream and records
 * whether the file counts as damaged.
 */
#include "store/access/access_catalogue.h"

#include "store/access/access_reader.h"
#include "store/child_reading.h"
#include "store/quoting.h"

#include <QByteArray>
#include <QFileInfo>

#include <unistd.h>

namespace quorv
{

namespace
{

// What goes through the socket: frames of a kind and a length, then the payload.
// Numbers are 32-bit little-endian; a text is its length in UTF-16 units, then them.
enum Kind : quint32 {
    FrameOpened = 1,    // the highest number given
    FrameFailed = 2,    // whether the file is damaged, then the French message
    FrameSpell = 3,     // number, game, name, description
    FrameSpellsEnd = 4, //
    FrameCharacter = 5, // name, game, chosen
    FrameCharactersEnd = 6,
};

// The reading process: reads the whole file and sends it, then ends. Never returns.
[[noreturn]] void readInChild(int fd, const QString &path, const QString &shown)
{
    FrameWriter out(fd);
    AccessReader reader;
    // Sends the reader's message as one frame, with 1 when the reader judged the file damaged,
    // then ends the child; the parent meets it in place of whatever frame it expected.
    auto failed = [&](const Failure &failure) {
        out.number(reader.damaged() ? 1 : 0).text(failure.message).send(FrameFailed);
        _exit(0);
    };
    if (Result<void> opened = reader.open(path, shown); !opened)
        failed(opened.failure());
    // A write that fails ends the child at once, with no failure frame.
    if (!out.number(reader.highestNumberGiven().valueOr(0)).send(FrameOpened))
        _exit(0);
    // Set when a write fails inside a visitor, so that this stop is told apart from a reading
    // failure; returning false stops the reader's walk.
    bool gone = false;
    const Result<void> spells = reader.readSpells([&](const SpellRecord &s) {
        gone = !out.number(s.num).text(s.game).text(s.name).text(s.description).queue(FrameSpell);
        return !gone;
    });
    if (gone)
        _exit(0);
    if (!spells)
        failed(spells.failure());
    if (!out.queue(FrameSpellsEnd))
        _exit(0);
    const Result<void> characters = reader.readCharacters([&](const CharacterRecord &c) {
        gone = !out.text(c.name).text(c.game).text(c.chosen).queue(FrameCharacter);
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

AccessCatalogue::AccessCatalogue() = default;
AccessCatalogue::~AccessCatalogue() = default;

bool AccessCatalogue::isAccessFile(const QString &path)
{
    return quorv::isAccessFile(path);
}

// With m_reading dropped, the next readSpells or readCharacters starts again through readAgain.
Failure AccessCatalogue::fail(const QString &message, bool damaged)
{
    m_damaged = damaged;
    m_reading.reset();
    return {message, {}};
}

// The reason comes from the child's state: running over time wins over incoherent data, and a
// stream that simply stopped keeps the default text.
Failure AccessCatalogue::failDamaged()
{
    QString how = QStringLiteral("sa lecture s'est arrêtée net");
    if (m_reading) {
        if (m_reading->overTime())
            how = QStringLiteral("sa lecture a dépassé le temps permis");
        else if (m_reading->end() == ChildReading::End::Garbled)
            how = QStringLiteral("sa lecture a donné des données incohérentes");
    }
    return fail(QStringLiteral("Le catalogue %1 est endommagé : %2, et la lecture a été "
                               "abandonnée.")
                    .arg(quotedPath(m_path), how),
                true);
}

// Every field is reset first, so a failed open leaves no earlier stream, counter or progress
// behind.
Result<void> AccessCatalogue::open(const QString &path)
{
    m_reading.reset();
    m_damaged = false;
    m_spellsDone = false;
    m_highest = 0;
    m_path = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(m_path);
    const QString cannotRead = QStringLiteral("Impossible de lire le catalogue %1 : %2.");
    // These two checks run in the parent before any child starts, and are never reported as
    // damage.
    if (!info.isFile())
        return fail(cannotRead.arg(quotedPath(m_path), QStringLiteral("le fichier n'existe pas")),
                    false);
    if (!isAccessFile(m_path))
        return fail(cannotRead.arg(quotedPath(m_path),
                                   QStringLiteral("ce n'est pas une base Microsoft Access")),
                    false);

    m_reading = std::make_unique<ChildReading>();
    // No text is longer than the file: a frame holds at most three of them.
    const qint64 longestPayload = 6 * info.size() + 4096;
    const QString shown = m_path;
    if (!m_reading->start({m_limits.seconds, m_limits.memoryBytes}, FrameCharactersEnd,
                          longestPayload, [&](int fd) { readInChild(fd, shown, shown); }))
        return fail(cannotRead.arg(quotedPath(m_path),
                                   QStringLiteral("le système refuse de lancer sa lecture")),
                    false);
    quint32 kind = 0;
    QByteArray payload;
    // The first frame decides: a failure frame carries the child's own message and damage flag,
    // and anything but a well-formed FrameOpened counts as damage.
    if (!m_reading->next(kind, payload))
        return failDamaged();
    PayloadReader in(payload);
    qint32 value = 0;
    if (kind == FrameFailed) {
        QString message;
        if (!in.number(value) || !in.text(message) || !in.atEnd())
            return failDamaged();
        return fail(message, value != 0);
    }
    if (kind != FrameOpened || !in.number(value) || !in.atEnd())
        return failDamaged();
    m_highest = value;
    return {};
}

// The path is empty only when open() was never called.
Result<void> AccessCatalogue::readAgain()
{
    if (m_path.isEmpty())
        return Failure{QStringLiteral("Impossible de lire le catalogue %1 : il n'est pas ouvert.")
                           .arg(quotedPath(m_path)),
                       {}};
    return open(m_path);
}

Result<void> AccessCatalogue::readSpells(const std::function<bool(const SpellRecord &)> &visit)
{
    // The file is read once per pass: a second pass reads it again.
    if (!m_reading || m_spellsDone)
        if (Result<void> again = readAgain(); !again)
            return again;
    quint32 kind = 0;
    QByteArray payload;
    SpellRecord record;
    for (;;) {
        if (!m_reading->next(kind, payload))
            return failDamaged();
        PayloadReader in(payload);
        // An end frame with a payload falls through to the check below and is treated as
        // incoherent data.
        if (kind == FrameSpellsEnd && in.atEnd()) {
            m_spellsDone = true;
            return {};
        }
        if (kind == FrameFailed) {
            qint32 damaged = 0;
            QString message;
            if (!in.number(damaged) || !in.text(message))
                return failDamaged();
            return fail(message, damaged != 0);
        }
        if (kind != FrameSpell || !in.number(record.num) || !in.text(record.game) ||
            !in.text(record.name) || !in.text(record.description) || !in.atEnd()) {
            // Marks the stream as incoherent before failDamaged reads its state, so the message
            // says so.
            m_reading->garbled();
            return failDamaged();
        }
        // m_spellsDone stays false here, so a later readCharacters finds no stream and starts a
        // new pass.
        if (!visit(record)) {
            // The rest is not wanted: the reading stops.
            m_reading.reset();
            return {};
        }
    }
}

Result<void>
AccessCatalogue::readCharacters(const std::function<bool(const CharacterRecord &)> &visit)
{
    // After readAgain, m_spellsDone is false, so the spells of the new stream are passed over
    // below.
    if (!m_reading)
        if (Result<void> again = readAgain(); !again)
            return again;
    // The spells come first: passed over when nobody read them.
    if (!m_spellsDone)
        if (Result<void> passed = readSpells([](const SpellRecord &) { return true; }); !passed)
            return passed;
    quint32 kind = 0;
    QByteArray payload;
    CharacterRecord record;
    for (;;) {
        if (!m_reading->next(kind, payload))
            return failDamaged();
        PayloadReader in(payload);
        // The pass is over: dropping the stream makes any further read start a new child.
        if (kind == FrameCharactersEnd && in.atEnd()) {
            m_reading.reset();
            return {};
        }
        if (kind == FrameFailed) {
            qint32 damaged = 0;
            QString message;
            if (!in.number(damaged) || !in.text(message))
                return failDamaged();
            return fail(message, damaged != 0);
        }
        if (kind != FrameCharacter || !in.text(record.name) || !in.text(record.game) ||
            !in.text(record.chosen) || !in.atEnd()) {
            m_reading->garbled();
            return failDamaged();
        }
        if (!visit(record)) {
            m_reading.reset();
            return {};
        }
    }
}

} // namespace quorv

// libFuzzer target for the reader of the Windows program's catalogue (Access 97,
// Jet 3). Each input is written to a file and read whole: opening, the spells,
// the characters and the auto-number counter. Besides crashes, hangs and leaks it
// checks the reader's promises: a refusal says why in a sentence, and no text
// read is longer than the file that holds it.
//
// The mutator knows the layout of a Jet 3 file (2048-byte pages, data pages with
// a table of row places, rows whose variable columns end with a table of their
// places, long-text headers that point at other rows): half of its changes go
// where a damaged file goes wrong, the other half are libFuzzer's own.
#include "store/access/access_reader.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unistd.h>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace
{

QCoreApplication *app = nullptr;
QString inputPath;
constexpr size_t kPage = 2048;

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    app = new QCoreApplication(*argc, *argv);
    inputPath = QStringLiteral("/tmp/fuzz-access-%1.mdb").arg(::getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    {
        QFile file(inputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    quorv::AccessReader reader;
    if (const quorv::Result<void> opened = reader.open(inputPath); !opened) {
        check(opened.message().endsWith(QLatin1Char('.')), "a refusal is a sentence");
        return 0;
    }
    const qsizetype longest = qsizetype(size);
    (void)reader.highestNumberGiven();
    const quorv::Result<void> spells = reader.readSpells([&](const quorv::SpellRecord &s) {
        check(s.game.size() <= longest && s.name.size() <= longest &&
                  s.description.size() <= longest,
              "a spell's text is no longer than the file");
        return true;
    });
    if (!spells)
        check(!spells.message().isEmpty(), "a failed reading says why");
    const quorv::Result<void> characters = reader.readCharacters([&](const quorv::CharacterRecord &c) {
        check(c.name.size() <= longest && c.game.size() <= longest && c.chosen.size() <= longest,
              "a character's text is no longer than the file");
        return true;
    });
    if (!characters)
        check(!characters.message().isEmpty(), "a failed reading says why");
    return 0;
}

namespace
{

quint16 get16(const uint8_t *p)
{
    return quint16(p[0] | (p[1] << 8));
}

void put(uint8_t *p, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// A value that a damaged length or place often has.
quint32 oddValue(std::minstd_rand &random, quint32 near)
{
    static const quint32 values[] = {0,      1,      2,      3,          4,          0x7f,
                                     0x80,   0xff,   0x100,  0x7ff,      0x800,      0x801,
                                     0xfff,  0x1000, 0x7fff, 0x8000,     0xffff,     0x3fffffff,
                                     0x40000000, 0x80000000, 0x7fffffff, 0xffffffff};
    switch (random() % 4) {
    case 0:
        return near + quint32(random() % 9) - 4;
    case 1:
        return quint32(random());
    default:
        return values[random() % (sizeof values / sizeof values[0])];
    }
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed)
{
    std::minstd_rand random(seed);
    if (size < 2 * kPage || random() % 2 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const size_t pages = size / kPage;
    uint8_t *page = data + kPage * (1 + random() % (pages - 1));
    const int bytes = (random() % 3 == 0) ? 1 : (random() % 2 ? 2 : 4);
    auto changeAt = [&](size_t offset) {
        if (offset + size_t(bytes) > kPage)
            return;
        quint32 current = 0;
        for (int i = 0; i < bytes; ++i)
            current |= quint32(page[offset + i]) << (8 * i);
        put(page + offset, oddValue(random, current), bytes);
    };
    const quint16 rows = get16(page + 8);
    switch (page[0]) {
    case 0x01: { // a data page: its header, the table of row places or a row
        const unsigned what = random() % 4;
        if (what == 0 || rows == 0) {
            changeAt(random() % 10);
            break;
        }
        const size_t row = random() % std::min<quint16>(rows, 200);
        if (what == 1) {
            changeAt(10 + 2 * row);
            break;
        }
        const size_t start = get16(page + 10 + 2 * row) & 0x1fff;
        const size_t end = row == 0 ? kPage : (get16(page + 10 + 2 * (row - 1)) & 0x1fff);
        if (start >= kPage || end > kPage || end <= start)
            break;
        if (what == 2) {
            // The end of the row: the table of variable column places.
            changeAt(end - 1 - random() % std::min<size_t>(end - start, 16));
        } else if (end - start >= 4 && random() % 2) {
            // A long-text pointer made to point at its own row.
            const size_t at = start + random() % (end - start - 3);
            const quint32 self = quint32(((page - data) / kPage) << 8) | quint32(row);
            put(page + at, self, 4);
        } else {
            changeAt(start + random() % (end - start));
        }
        break;
    }
    case 0x02: // a table definition
        changeAt(random() % 64 + (random() % 2 ? 0 : random() % (kPage - 64)));
        break;
    default:
        changeAt(random() % kPage);
        break;
    }
    return size;
}

#include "store/access/access_reader.h"

#include "store/quoting.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <mdbtools.h>

#include <cstring>

namespace quorv
{

namespace
{

// Code page 1252 from 0x80 to 0x9F; the other bytes are Latin-1. The five bytes
// the code page leaves free read as the control characters of the same value, as
// Windows reads them, so that nothing stored is lost.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void decodeCp1252(const unsigned char *bytes, size_t size, QString &out)
{
    out.resize(qsizetype(size));
    QChar *to = out.data();
    for (size_t i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        to[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
}

qint32 int32At(const unsigned char *p)
{
    return qFromLittleEndian<qint32>(p);
}

// The fields the copy reads, by table, as the old program named them.
struct FieldSpec {
    const char *name;
    bool number; // a whole number; otherwise a text or a long text
};
constexpr FieldSpec kSpellFields[] = {
    {"Num", true}, {"Jeu", false}, {"Nom", false}, {"Description", false}};
constexpr FieldSpec kCharacterFields[] = {{"Perso", false}, {"Jeu", false}, {"Choisis", false}};

// Where a long text lives: in the row, in one row of a long-value page, or in a
// chain of such rows.
constexpr quint32 kInline = 0x80000000u;
constexpr quint32 kSinglePage = 0x40000000u;
constexpr quint32 kLengthMask = 0x3fffffffu;
// Jet 3 table definition: the auto-number counter follows the length and the row count.
constexpr int kAutoNumberOffset = 16;
// The table of tables always has its definition on page 2.
constexpr unsigned long kCatalogPage = 2;

// A table's list of pages, as the library walks it: a type byte (0: a bitmap
// after a start page; 1: pointers to bitmap pages) and at least one entry. The
// library reads it without looking at its length.
bool usageMapReadable(const MdbTableDef *table)
{
    return table->usage_map && table->map_sz >= 5 && table->usage_map[0] <= 1;
}

} // namespace

struct AccessReader::File {
    MdbHandle *mdb = nullptr;
    qint64 size = 0;
    ~File()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

namespace
{

// Why a value cannot be read, for the message.
enum class Damage { None, Place, Length, Chain };

// One table being read: its definition and, per field, where the current row's value lies.
class AccessTable
{
public:
    ~AccessTable()
    {
        if (m_table)
            mdb_free_tabledef(m_table);
    }

    // Finds the table and its fields; the reason in French when the file lacks
    // them, damaged() telling then whether the file is damaged rather than another base.
    Result<void> find(MdbHandle *mdb, qint64 fileSize, const char *name, const FieldSpec *fields,
                      int count)
    {
        m_mdb = mdb;
        m_fileSize = fileSize;
        m_damaged = false;
        MdbCatalogEntry *entry = nullptr;
        for (unsigned i = 0; mdb->catalog && i < mdb->num_catalog && i < mdb->catalog->len; ++i) {
            auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (e && e->object_type == MDB_TABLE && g_ascii_strcasecmp(e->object_name, name) == 0) {
                entry = e;
                break;
            }
        }
        if (!entry) {
            return Failure{
                QStringLiteral("la table %1 n'y est pas").arg(quoted(QLatin1String(name))), {}};
        }
        m_table = mdb_read_table(entry);
        if (!m_table || !usageMapReadable(m_table) || !mdb_read_columns(m_table) ||
            !m_table->columns) {
            m_damaged = true;
            return Failure{QStringLiteral("la définition de la table %1 est endommagée")
                               .arg(quoted(QLatin1String(name))),
                           {}};
        }
        m_entry = entry;
        m_columns.clear();
        m_lengths.assign(size_t(count), 0);
        for (int f = 0; f < count; ++f) {
            MdbColumn *found = nullptr;
            for (unsigned c = 0; c < m_table->num_cols && c < m_table->columns->len; ++c) {
                auto *col = static_cast<MdbColumn *>(g_ptr_array_index(m_table->columns, c));
                if (col && g_ascii_strcasecmp(col->name, fields[f].name) == 0)
                    found = col;
            }
            const bool fits =
                found &&
                (fields[f].number ? (found->col_type == MDB_LONGINT || found->col_type == MDB_INT)
                                  : (found->col_type == MDB_TEXT || found->col_type == MDB_MEMO));
            if (!fits) {
                return Failure{
                    found ? QStringLiteral("le champ %1 de la table %2 n'est pas du type attendu")
                                .arg(quoted(QLatin1String(fields[f].name)),
                                     quoted(QLatin1String(name)))
                          : QStringLiteral("le champ %1 manque à la table %2")
                                .arg(quoted(QLatin1String(fields[f].name)),
                                     quoted(QLatin1String(name))),
                    {}};
            }
            // Only the place of the value is wanted: the values are read here, not
            // turned into text by the library.
            found->len_ptr = &m_lengths[size_t(f)];
            m_columns.push_back(found);
        }
        return {};
    }

    qint32 autoNumber()
    {
        if (mdb_read_alt_pg(m_mdb, m_entry->table_pg) != m_mdb->fmt->pg_size)
            return 0;
        return int32At(m_mdb->alt_pg_buf + kAutoNumberOffset);
    }

    unsigned rowCount() const { return m_table->num_rows; }
    // Whether the last find() failed on a damaged file.
    bool damaged() const { return m_damaged; }

    void rewind() { mdb_rewind_table(m_table); }
    bool next() { return mdb_fetch_row(m_table) != 0; }

    // The number of a field of the current row; NULL reads as 0.
    bool number(int field, qint32 &out) const
    {
        const MdbColumn *col = m_columns[size_t(field)];
        if (col->cur_value_len == 0) {
            out = 0;
            return true;
        }
        const int size = col->col_type == MDB_INT ? 2 : 4;
        if (!inPage(col->cur_value_start, size) || col->cur_value_len < size)
            return false;
        const unsigned char *p = m_mdb->pg_buf + col->cur_value_start;
        out = size == 2 ? qint32(qFromLittleEndian<qint16>(p)) : int32At(p);
        return true;
    }

    // The text of a field of the current row; NULL gives the empty text. False,
    // with what is wrong, when the value's place or length does not hold.
    bool text(int field, QString &out, Damage &damage)
    {
        const MdbColumn *col = m_columns[size_t(field)];
        const int size = col->cur_value_len;
        damage = Damage::Place;
        if (size == 0) {
            out.clear();
            return true;
        }
        if (!inPage(col->cur_value_start, size))
            return false;
        const unsigned char *value = m_mdb->pg_buf + col->cur_value_start;
        if (col->col_type == MDB_TEXT) {
            decodeCp1252(value, size_t(size), out);
            return true;
        }
        damage = Damage::Length;
        if (size < MDB_MEMO_OVERHEAD)
            return false;
        const quint32 header = quint32(int32At(value));
        const quint32 length = header & kLengthMask;
        // No text is longer than the file that holds it.
        if (qint64(length) > m_fileSize)
            return false;
        if (header & kInline) {
            if (size_t(size - MDB_MEMO_OVERHEAD) != length)
                return false;
            decodeCp1252(value + MDB_MEMO_OVERHEAD, length, out);
            return true;
        }
        qint32 pgRow = int32At(value + 4);
        const unsigned char *row = nullptr;
        size_t rowSize = 0;
        if (header & kSinglePage) {
            damage = Damage::Place;
            if (!longValueRow(pgRow, row, rowSize))
                return false;
            damage = Damage::Length;
            if (rowSize != length)
                return false;
            decodeCp1252(row, length, out);
            return true;
        }
        if (header & ~kLengthMask)
            return false;
        // A chain of long-value rows, each starting with the place of the next. A
        // row met twice would make it endless.
        m_long.resize(qsizetype(length));
        m_visited.clear();
        size_t filled = 0;
        while (filled < length) {
            damage = Damage::Chain;
            if (pgRow == 0 || m_visited.contains(pgRow))
                return false;
            m_visited.insert(pgRow);
            damage = Damage::Place;
            if (!longValueRow(pgRow, row, rowSize))
                return false;
            damage = Damage::Length;
            if (rowSize < 4 || rowSize - 4 > length - filled)
                return false;
            std::memcpy(m_long.data() + filled, row + 4, rowSize - 4);
            filled += rowSize - 4;
            pgRow = int32At(row);
        }
        decodeCp1252(reinterpret_cast<const unsigned char *>(m_long.constData()), length, out);
        return true;
    }

private:
    bool inPage(int start, int size) const
    {
        const qint64 page = m_mdb->fmt->pg_size;
        return start >= 0 && size >= 0 && qint64(start) + size <= page;
    }

    // The bytes of a row of a long-value page, checked to lie in the page.
    bool longValueRow(qint32 pgRow, const unsigned char *&row, size_t &rowSize)
    {
        void *page = nullptr;
        int start = 0;
        rowSize = 0;
        if (mdb_find_pg_row(m_mdb, pgRow, &page, &start, &rowSize) != 0 || !page ||
            rowSize > size_t(m_mdb->fmt->pg_size) || !inPage(start, int(rowSize)))
            return false;
        row = static_cast<const unsigned char *>(page) + start;
        return true;
    }

    MdbHandle *m_mdb = nullptr;
    qint64 m_fileSize = 0;
    MdbCatalogEntry *m_entry = nullptr;
    MdbTableDef *m_table = nullptr;
    std::vector<MdbColumn *> m_columns;
    std::vector<int> m_lengths;
    QByteArray m_long;
    QSet<qint32> m_visited;
    bool m_damaged = false;
};

QString damageText(Damage damage)
{
    switch (damage) {
    case Damage::Length:
        return QStringLiteral("sa longueur ne tient pas dans le fichier");
    case Damage::Chain:
        return QStringLiteral("la suite de ses morceaux revient sur elle-même ou s'interrompt");
    case Damage::Place:
    case Damage::None:
        break;
    }
    return QStringLiteral("sa place dans le fichier est hors de la page");
}

// Whether the library can walk the table of tables: it does not check its list
// of pages before it reads it.
enum class CatalogState { Readable, Unreadable, BadPageList };
CatalogState catalogState(MdbHandle *mdb)
{
    MdbCatalogEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.mdb = mdb;
    entry.object_type = MDB_TABLE;
    entry.table_pg = kCatalogPage;
    std::strcpy(entry.object_name, "MSysObjects");
    MdbTableDef *table = mdb_read_table(&entry);
    if (!table)
        return CatalogState::Unreadable;
    const bool readable = usageMapReadable(table);
    mdb_free_tabledef(table);
    return readable ? CatalogState::Readable : CatalogState::BadPageList;
}

} // namespace

bool isAccessFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(19);
    return head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB") ||
           head.mid(4, 15) == QByteArrayLiteral("Standard ACE DB");
}

AccessReader::AccessReader() = default;
AccessReader::~AccessReader() = default;

Failure AccessReader::fail(const QString &why, bool damaged)
{
    m_damaged = damaged;
    return {
        QStringLiteral("Impossible de lire le catalogue %1 : %2.").arg(quotedPath(m_shown), why),
        why};
}

Result<void> AccessReader::open(const QString &path, const QString &shownPath)
{
    m_damaged = false;
    m_file.reset();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_shown = shownPath.isEmpty() ? absolute : shownPath;
    const QFileInfo info(absolute);
    if (!info.isFile())
        return fail(QStringLiteral("le fichier n'existe pas"), false);
    if (!isAccessFile(absolute))
        return fail(QStringLiteral("ce n'est pas une base Microsoft Access"), false);
    const QString damaged = QStringLiteral("la base Microsoft Access est illisible ou endommagée");

    auto file = std::make_unique<File>();
    file->size = info.size();
    // Read only: the old file is never written.
    file->mdb = mdb_open(QFile::encodeName(absolute).constData(), MDB_NOFLAGS);
    if (!file->mdb || !file->mdb->f || !file->mdb->fmt)
        return fail(damaged, true);
    if (file->mdb->f->jet_version != MDB_VER_JET3)
        return fail(QStringLiteral("c'est une base Microsoft Access d'une version plus récente "
                                   "qu'Access 97, que le QUORV de Windows n'écrivait pas"),
                    false);
    switch (catalogState(file->mdb)) {
    case CatalogState::Unreadable:
        return fail(damaged, true);
    case CatalogState::BadPageList:
        return fail(QStringLiteral("la liste des tables du fichier est endommagée"), true);
    case CatalogState::Readable:
        break;
    }
    if (!mdb_read_catalog(file->mdb, MDB_TABLE))
        return fail(damaged, true);

    AccessTable spells, characters;
    Result<void> found = spells.find(file->mdb, file->size, "Quorv", kSpellFields, 4);
    bool isDamaged = spells.damaged();
    if (found) {
        found = characters.find(file->mdb, file->size, "Personnages", kCharacterFields, 3);
        isDamaged = characters.damaged();
    }
    if (!found) {
        if (isDamaged)
            return fail(found.message(), true);
        return fail(QStringLiteral("c'est une base Microsoft Access, mais pas un catalogue de "
                                   "QUORV (%1)")
                        .arg(found.message()),
                    false);
    }
    m_file = std::move(file);
    return {};
}

Result<void> AccessReader::readSpells(const std::function<bool(const SpellRecord &)> &visit)
{
    if (!m_file)
        return fail(QStringLiteral("le fichier n'est pas ouvert"), false);
    AccessTable table;
    if (Result<void> found = table.find(m_file->mdb, m_file->size, "Quorv", kSpellFields, 4);
        !found)
        return fail(found.message(), table.damaged());
    SpellRecord record;
    unsigned read = 0;
    table.rewind();
    static const char *const names[] = {"Num", "Jeu", "Nom", "Description"};
    while (table.next()) {
        if (!table.number(0, record.num))
            return fail(
                QStringLiteral("le numéro du sort n° %1 de la table est endommagé").arg(read + 1),
                true);
        QString *texts[] = {&record.game, &record.name, &record.description};
        for (int f = 1; f < 4; ++f) {
            Damage damage = Damage::None;
            if (!table.text(f, *texts[f - 1], damage))
                return fail(QStringLiteral("le champ %1 du sort numéro %2 est "
                                           "endommagé : %3")
                                .arg(quoted(QLatin1String(names[f])), QString::number(record.num),
                                     damageText(damage)),
                            true);
        }
        ++read;
        if (!visit(record))
            return {};
    }
    if (read != table.rowCount())
        return fail(QStringLiteral("la table %1 est endommagée (%2 sorts annoncés, %3 lus)")
                        .arg(quoted(QStringLiteral("Quorv")))
                        .arg(table.rowCount())
                        .arg(read),
                    true);
    return {};
}

Result<void> AccessReader::readCharacters(const std::function<bool(const CharacterRecord &)> &visit)
{
    if (!m_file)
        return fail(QStringLiteral("le fichier n'est pas ouvert"), false);
    AccessTable table;
    if (Result<void> found =
            table.find(m_file->mdb, m_file->size, "Personnages", kCharacterFields, 3);
        !found)
        return fail(found.message(), table.damaged());
    CharacterRecord record;
    unsigned read = 0;
    table.rewind();
    static const char *const names[] = {"Perso", "Jeu", "Choisis"};
    while (table.next()) {
        QString *texts[] = {&record.name, &record.game, &record.chosen};
        for (int f = 0; f < 3; ++f) {
            Damage damage = Damage::None;
            if (!table.text(f, *texts[f], damage))
                return fail(QStringLiteral("le champ %1 du personnage n° %2 de la "
                                           "table est endommagé : %3")
                                .arg(quoted(QLatin1String(names[f])), QString::number(read + 1),
                                     damageText(damage)),
                            true);
        }
        ++read;
        if (!visit(record))
            return {};
    }
    if (read != table.rowCount())
        return fail(QStringLiteral("la table %1 est endommagée (%2 personnages "
                                   "annoncés, %3 lus)")
                        .arg(quoted(QStringLiteral("Personnages")))
                        .arg(table.rowCount())
                        .arg(read),
                    true);
    return {};
}

Result<int> AccessReader::highestNumberGiven()
{
    if (!m_file)
        return 0;
    AccessTable table;
    if (!table.find(m_file->mdb, m_file->size, "Quorv", kSpellFields, 4))
        return 0;
    return std::max(0, int(table.autoNumber()));
}

} // namespace quorv

/*
 * Reads the old program's Access catalogue through mdbtools without ever writing to it. open
 * checks the file's first bytes, its Jet 3 version and, through AccessTable::find, that both
 * tables carry the expected fields. It keeps the library handle in File only when all of those
 * checks pass. Each read method then builds a fresh AccessTable, fetches rows with the library and
 * decodes each value itself, from the page buffer, at the place the library recorded for it. Every
 * failure goes through fail, which stores the French sentence that lastError returns.
 */
#include "store/access_catalogue.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <mdbtools.h>

#include <cstring>

namespace quorv
{

namespace
{

// Puts a path between French guillemets, with no-break spaces inside and the platform's own
// separators, for the messages built by fail.
QString quoted(const QString &path)
{
    return QStringLiteral("«\u00A0%1\u00A0»").arg(QDir::toNativeSeparators(path));
}

// Code page 1252 from 0x80 to 0x9F; the other bytes are Latin-1. The five bytes
// the code page leaves free read as the control characters of the same value, as
// Windows reads them, so that nothing stored is lost.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes exactly one UTF-16 unit per byte, so the text's length equals size. A byte from 0x80 to
// 0x9F takes kCp1252High[b - 0x80]; for instance, 0x85 takes entry 5. Any other byte keeps its
// value, so 0xE9 becomes U+00E9. Whatever out held before is overwritten.
void decodeCp1252(const unsigned char *bytes, size_t size, QString &out)
{
    out.resize(qsizetype(size));
    QChar *to = out.data();
    for (size_t i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        to[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
}

// Reads four bytes as a little-endian signed integer with no bounds check, so each caller must
// already know that four bytes lie at p.
qint32 int32At(const unsigned char *p)
{
    return qFromLittleEndian<qint32>(p);
}

// The fields the copy reads, by table, as the old program named them.
struct FieldSpec {
    const char *name;
    bool number; // a whole number; otherwise a text or a long text
};
// The order of these entries is the field index that number and text take: for spells, 0 is Num
// and 1 to 3 are texts; for characters, all three are texts. The counts 4 and 3 are passed by hand
// below, so they must follow these arrays.
constexpr FieldSpec kSpellFields[] = {
    {"Num", true}, {"Jeu", false}, {"Nom", false}, {"Description", false}};
constexpr FieldSpec kCharacterFields[] = {{"Perso", false}, {"Jeu", false}, {"Choisis", false}};

// Where a long text lives: in the row, in one row of a long-value page, or in a
// chain of such rows.
constexpr quint32 kInline = 0x80000000u;
// The two top bits of a long text's first four bytes say where it lives, and kLengthMask keeps the
// low 30 bits, which hold its length in bytes.
constexpr quint32 kSinglePage = 0x40000000u;
constexpr quint32 kLengthMask = 0x3fffffffu;
// Jet 3 table definition: the auto-number counter follows the length and the row count.
constexpr int kAutoNumberOffset = 16;

} // namespace

// Owns the library handle and closes it when destroyed. open hands it to m_file only after every
// check has passed, so a failed open leaves no handle behind.
struct AccessCatalogue::File {
    MdbHandle *mdb = nullptr;
    ~File()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

// One table being read: its definition and, per field, where the current row's value lies.
class AccessTable
{
public:
    // Frees the table definition read by find. The column pointers, and the len_ptr each column
    // holds into m_lengths, must not be used once this object is gone.
    ~AccessTable()
    {
        if (m_table)
            mdb_free_tabledef(m_table);
    }

    // Finds the table and its fields; the reason in French when the file lacks them.
    bool find(MdbHandle *mdb, const char *name, const FieldSpec *fields, int count, QString *why)
    {
        // Tables, and fields below, are matched by name without regard to ASCII case.
        m_mdb = mdb;
        MdbCatalogEntry *entry = nullptr;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (e->object_type == MDB_TABLE && g_ascii_strcasecmp(e->object_name, name) == 0) {
                entry = e;
                break;
            }
        }
        if (!entry) {
            *why = QStringLiteral("la table «\u00A0%1\u00A0» n'y est pas").arg(QLatin1String(name));
            return false;
        }
        m_table = mdb_read_table(entry);
        // The columns must be read as well as the definition before any field can be looked up.
        if (!m_table || !mdb_read_columns(m_table)) {
            *why = QStringLiteral("la table «\u00A0%1\u00A0» ne peut pas être lue")
                       .arg(QLatin1String(name));
            return false;
        }
        m_entry = entry;
        m_columns.clear();
        // m_lengths gets its final size before any len_ptr points into it; resizing it later would
        // leave the pointers given to the library pointing at freed storage.
        m_lengths.assign(size_t(count), 0);
        for (int f = 0; f < count; ++f) {
            MdbColumn *found = nullptr;
            for (unsigned c = 0; c < m_table->num_cols; ++c) {
                auto *col = static_cast<MdbColumn *>(g_ptr_array_index(m_table->columns, c));
                if (g_ascii_strcasecmp(col->name, fields[f].name) == 0)
                    found = col;
            }
            // A number field accepts either integer type, and a text field either the short or the
            // long text type; anything else is refused with the field's name.
            const bool fits =
                found &&
                (fields[f].number ? (found->col_type == MDB_LONGINT || found->col_type == MDB_INT)
                                  : (found->col_type == MDB_TEXT || found->col_type == MDB_MEMO));
            if (!fits) {
                *why =
                    found
                        ? QStringLiteral(
                              "le champ «\u00A0%1\u00A0» de la table «\u00A0%2\u00A0» n'est pas du "
                              "type attendu")
                              .arg(QLatin1String(fields[f].name), QLatin1String(name))
                        : QStringLiteral(
                              "le champ «\u00A0%1\u00A0» manque à la table «\u00A0%2\u00A0»")
                              .arg(QLatin1String(fields[f].name), QLatin1String(name));
                return false;
            }
            // Only the place of the value is wanted: the values are read here, not
            // turned into text by the library.
            found->len_ptr = &m_lengths[size_t(f)];
            m_columns.push_back(found);
        }
        return true;
    }

    qint32 autoNumber()
    {
        // Reads the table's definition page into the library's second buffer. A read shorter than
        // a full page gives 0, which highestNumberGiven passes on.
        if (mdb_read_alt_pg(m_mdb, m_entry->table_pg) != m_mdb->fmt->pg_size)
            return 0;
        return int32At(m_mdb->alt_pg_buf + kAutoNumberOffset);
    }

    unsigned rowCount() const { return m_table->num_rows; }

    void rewind() { mdb_rewind_table(m_table); }
    bool next() { return mdb_fetch_row(m_table) != 0; }

    // A length of zero is taken as NULL and gives 0. A short integer field holds two bytes and is
    // sign-extended, so a stored 0xFFFF reads as -1.
    qint32 number(int field) const
    {
        const MdbColumn *col = m_columns[size_t(field)];
        if (col->cur_value_len == 0)
            return 0;
        const unsigned char *p = m_mdb->pg_buf + col->cur_value_start;
        return col->col_type == MDB_INT ? qint32(qFromLittleEndian<qint16>(p)) : int32At(p);
    }

    // The text of a field of the current row; NULL gives the empty text. False
    // when a long text cannot be followed to its end.
    bool text(int field, QString &out)
    {
        const MdbColumn *col = m_columns[size_t(field)];
        const int size = col->cur_value_len;
        if (size == 0) {
            out.clear();
            return true;
        }
        // The value lies in the data page held after mdb_fetch_row, at the start and length
        // recorded for this column of the current row.
        const unsigned char *value = m_mdb->pg_buf + col->cur_value_start;
        if (col->col_type == MDB_TEXT) {
            decodeCp1252(value, size_t(size), out);
            return true;
        }
        // A long text begins with MDB_MEMO_OVERHEAD bytes: first the header word, whose flags and
        // length are split below, then at offset 4 the page-and-row place used when the text is
        // not inline.
        if (size < MDB_MEMO_OVERHEAD)
            return false;
        const quint32 header = quint32(int32At(value));
        const quint32 length = header & kLengthMask;
        // For an inline text, the bytes after the overhead must be exactly the announced length,
        // so a header claiming 100 bytes in a 60-byte tail is refused rather than read past.
        if (header & kInline) {
            if (size_t(size - MDB_MEMO_OVERHEAD) != length)
                return false;
            decodeCp1252(value + MDB_MEMO_OVERHEAD, length, out);
            return true;
        }
        int pgRow = int32At(value + 4);
        void *page = nullptr;
        int start = 0;
        size_t rowSize = 0;
        // For a text held in one row elsewhere, that row must exist and hold exactly length bytes.
        if (header & kSinglePage) {
            if (mdb_find_pg_row(m_mdb, pgRow, &page, &start, &rowSize) != 0 || rowSize != length)
                return false;
            decodeCp1252(static_cast<unsigned char *>(page) + start, length, out);
            return true;
        }
        if (header & ~kLengthMask)
            return false;
        // A chain of long-value rows, each starting with the place of the next.
        m_long.resize(qsizetype(length));
        size_t filled = 0;
        while (filled < length) {
            if (pgRow == 0 || mdb_find_pg_row(m_mdb, pgRow, &page, &start, &rowSize) != 0 ||
                rowSize < 4 || filled + (rowSize - 4) > length)
                return false;
            const unsigned char *row = static_cast<unsigned char *>(page) + start;
            std::memcpy(m_long.data() + filled, row + 4, rowSize - 4);
            filled += rowSize - 4;
            pgRow = int32At(row);
        }
        decodeCp1252(reinterpret_cast<const unsigned char *>(m_long.constData()), length, out);
        return true;
    }

private:
    MdbHandle *m_mdb = nullptr;
    MdbCatalogEntry *m_entry = nullptr;
    MdbTableDef *m_table = nullptr;
    std::vector<MdbColumn *> m_columns;
    std::vector<int> m_lengths;
    QByteArray m_long;
};

AccessCatalogue::AccessCatalogue() = default;
AccessCatalogue::~AccessCatalogue() = default;

// Compares 15 bytes at offset 4 with the engine's name; a file shorter than 19 bytes fails the
// comparison. An ACE file passes here and is refused later by open's version check.
bool AccessCatalogue::isAccessFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(19);
    return head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB") ||
           head.mid(4, 15) == QByteArrayLiteral("Standard ACE DB");
}

// Always gives false, so callers can return it directly; the new message replaces any earlier one.
bool AccessCatalogue::fail(const QString &why)
{
    m_error = QStringLiteral("Impossible de lire le catalogue %1 : %2.").arg(quoted(m_path), why);
    return false;
}

bool AccessCatalogue::open(const QString &path)
{
    m_error.clear();
    // Any file opened before is dropped first, so after a failed open the object holds no file and
    // every read refuses.
    m_file.reset();
    m_path = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(m_path).isFile())
        return fail(QStringLiteral("le fichier n'existe pas"));
    if (!isAccessFile(m_path))
        return fail(QStringLiteral("ce n'est pas une base Microsoft Access"));

    auto file = std::make_unique<File>();
    // Read only: the old file is never written.
    file->mdb = mdb_open(QFile::encodeName(m_path).constData(), MDB_NOFLAGS);
    if (!file->mdb)
        return fail(QStringLiteral("la base Microsoft Access est illisible ou endommagée"));
    // Only Jet 3 is accepted, the layout that kAutoNumberOffset is taken from.
    if (file->mdb->f->jet_version != MDB_VER_JET3)
        return fail(QStringLiteral("c'est une base Microsoft Access d'une version plus récente "
                                   "qu'Access 97, que le QUORV de Windows n'écrivait pas"));
    if (!mdb_read_catalog(file->mdb, MDB_TABLE))
        return fail(QStringLiteral("la base Microsoft Access est illisible ou endommagée"));

    // Both tables are checked now, so that a file that is not a catalogue is refused at open.
    // These AccessTable objects are then discarded, and each read finds its table again.
    QString why;
    AccessTable spells, characters;
    if (!spells.find(file->mdb, "Quorv", kSpellFields, 4, &why) ||
        !characters.find(file->mdb, "Personnages", kCharacterFields, 3, &why))
        return fail(QStringLiteral("c'est une base Microsoft Access, mais pas un catalogue de "
                                   "QUORV (%1)")
                        .arg(why));
    m_file = std::move(file);
    return true;
}

bool AccessCatalogue::readSpells(const std::function<bool(const SpellRecord &)> &visit)
{
    m_error.clear();
    if (!m_file)
        return fail(QStringLiteral("le fichier n'est pas ouvert"));
    AccessTable table;
    QString why;
    if (!table.find(m_file->mdb, "Quorv", kSpellFields, 4, &why))
        return fail(why);
    // record is reused for every row; each of its fields is overwritten before visit sees it.
    SpellRecord record;
    unsigned read = 0;
    table.rewind();
    while (table.next()) {
        record.num = table.number(0);
        if (!table.text(1, record.game) || !table.text(2, record.name) ||
            !table.text(3, record.description))
            return fail(QStringLiteral("le texte du sort numéro %1 est endommagé").arg(record.num));
        ++read;
        // When visit asks to stop, the call gives false with lastError empty, since m_error was
        // cleared at the start; only a real failure goes through fail.
        if (!visit(record))
            return false;
    }
    // The row count kept in the table definition must equal the rows fetched; any difference is
    // reported as damage, with both numbers.
    if (read != table.rowCount())
        return fail(QStringLiteral(
                        "la table «\u00A0Quorv\u00A0» est endommagée (%1 sorts annoncés, %2 lus)")
                        .arg(table.rowCount())
                        .arg(read));
    return true;
}

bool AccessCatalogue::readCharacters(const std::function<bool(const CharacterRecord &)> &visit)
{
    m_error.clear();
    if (!m_file)
        return fail(QStringLiteral("le fichier n'est pas ouvert"));
    AccessTable table;
    QString why;
    if (!table.find(m_file->mdb, "Personnages", kCharacterFields, 3, &why))
        return fail(why);
    CharacterRecord record;
    unsigned read = 0;
    table.rewind();
    while (table.next()) {
        // Character rows carry no number, so the message names the row by its position counted
        // from 1.
        if (!table.text(0, record.name) || !table.text(1, record.game) ||
            !table.text(2, record.chosen))
            return fail(
                QStringLiteral("le personnage n° %1 de la table est endommagé").arg(read + 1));
        ++read;
        if (!visit(record))
            return false;
    }
    if (read != table.rowCount())
        return fail(
            QStringLiteral("la table «\u00A0Personnages\u00A0» est endommagée (%1 personnages "
                           "annoncés, %2 lus)")
                .arg(table.rowCount())
                .arg(read));
    return true;
}

// Gives 0 rather than an error when nothing is open, when the table cannot be found or when its
// page cannot be read; a negative counter is also raised to 0.
int AccessCatalogue::highestNumberGiven()
{
    if (!m_file)
        return 0;
    AccessTable table;
    QString why;
    if (!table.find(m_file->mdb, "Quorv", kSpellFields, 4, &why))
        return 0;
    return std::max(0, int(table.autoNumber()));
}

} // namespace quorv

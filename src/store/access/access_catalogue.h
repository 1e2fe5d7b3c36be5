#pragma once

#include "store/catalogue_copy.h"

#include <QString>

#include <memory>

namespace quorv
{

class ChildReading;

// The catalogue of the Windows program: a Microsoft Access 97 (Jet 3) file with
// the tables Quorv and Personnages. It is only ever read, never written: texts are
// decoded from code page 1252, long texts come whole and exactly as stored, and a
// NULL value reads as the empty text.
//
// The file is read, from its opening on, by a process of its own with a time and
// a memory limit, which hands the records over through a pipe: whatever a
// damaged file does to the reading library, it ends that process, never the
// program, and the file is refused in French as damaged.
class AccessCatalogue : public CatalogueSource
{
public:
    // What the reading process may spend: seconds of work (and of silence), and
    // memory beyond what the program already holds.
    struct Limits {
        int seconds = 30;
        qint64 memoryBytes = qint64(512) << 20;
    };

    AccessCatalogue();
    ~AccessCatalogue() override;
    AccessCatalogue(const AccessCatalogue &) = delete;
    AccessCatalogue &operator=(const AccessCatalogue &) = delete;

    // Whether the file is a Microsoft Access database, judged by its first bytes.
    static bool isAccessFile(const QString &path);

    // Takes effect at the next open().
    void setLimits(const Limits &limits) { m_limits = limits; }

    // Opens the file for reading and checks that it holds the catalogue's tables
    // and fields; otherwise the French message says why, and the file is left as it was.
    Result<void> open(const QString &path);
    QString path() const { return m_path; }

    // Each pass reads the file again; the spells then the characters is the order
    // of one pass.
    Result<void> readSpells(const std::function<bool(const SpellRecord &)> &visit) override;
    Result<void> readCharacters(const std::function<bool(const CharacterRecord &)> &visit) override;
    // The table's auto-number counter: the highest number the old program gave.
    Result<int> highestNumberGiven() override { return m_highest; }
    // Whether the last failure came from a damaged file, rather than from a file
    // that is not the old catalogue or is missing.
    bool damaged() const { return m_damaged; }

private:
    Failure fail(const QString &message, bool damaged);
    Failure failDamaged();
    Result<void> readAgain();

    std::unique_ptr<ChildReading> m_reading;
    Limits m_limits;
    QString m_path;
    int m_highest = 0;
    bool m_damaged = false;
    bool m_spellsDone = false;
};

} // namespace quorv

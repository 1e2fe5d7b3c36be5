#pragma once

#include "store/catalogue_copy.h"

#include <QString>

#include <memory>

namespace quorv
{

// Reads the catalogue of the Windows program, a Microsoft Access 97 (Jet 3) file
// with the tables Quorv and Personnages, in this process, with mdbtools' library.
// Every length and place the file gives is checked against the page and the
// file before it is used; a damaged value is refused, named in French. The file
// is only ever read: texts are decoded from code page 1252, long texts come whole
// and exactly as stored, and a NULL value reads as the empty text.
//
// The library itself trusts the file more than that: the program reads through
// AccessCatalogue, which runs this reader in a process of its own.
class AccessReader : public CatalogueSource
{
public:
    AccessReader();
    ~AccessReader() override;
    AccessReader(const AccessReader &) = delete;
    AccessReader &operator=(const AccessReader &) = delete;

    // Opens the file for reading and checks that it holds the catalogue's tables
    // and fields; otherwise the French message says why. shownPath is the name
    // messages give the file (path itself when empty).
    Result<void> open(const QString &path, const QString &shownPath = QString());

    Result<void> readSpells(const std::function<bool(const SpellRecord &)> &visit) override;
    Result<void> readCharacters(const std::function<bool(const CharacterRecord &)> &visit) override;
    // The table's auto-number counter: the highest number the old program gave.
    Result<int> highestNumberGiven() override;
    // Whether the last failure came from a damaged file (rather than from a file
    // that is not the old catalogue).
    bool damaged() const { return m_damaged; }

private:
    struct File;
    Failure fail(const QString &why, bool damaged);

    std::unique_ptr<File> m_file;
    QString m_shown;
    bool m_damaged = false;
};

// Whether the file is a Microsoft Access database, judged by its first bytes.
bool isAccessFile(const QString &path);

} // namespace quorv

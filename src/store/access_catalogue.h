#pragma once

#include "store/catalogue_copy.h"

#include <QString>

#include <memory>

namespace quorv
{

// The catalogue of the Windows program: a Microsoft Access 97 (Jet 3) file with
// the tables Quorv and Personnages. It is only ever read, never written: texts are
// decoded from code page 1252, long texts come whole and exactly as stored, and a
// NULL value reads as the empty text.
class AccessCatalogue : public CatalogueSource
{
public:
    AccessCatalogue();
    ~AccessCatalogue() override;
    AccessCatalogue(const AccessCatalogue &) = delete;
    AccessCatalogue &operator=(const AccessCatalogue &) = delete;

    // Whether the file is a Microsoft Access database, judged by its first bytes.
    static bool isAccessFile(const QString &path);

    // Opens the file for reading and checks that it holds the catalogue's tables
    // and fields; otherwise the French message says why, and the file is left as it was.
    bool open(const QString &path);
    QString path() const { return m_path; }

    bool readSpells(const std::function<bool(const SpellRecord &)> &visit) override;
    bool readCharacters(const std::function<bool(const CharacterRecord &)> &visit) override;
    // The table's auto-number counter: the highest number the old program gave.
    int highestNumberGiven() override;
    QString lastError() const override { return m_error; }

private:
    struct File;
    bool fail(const QString &why);

    std::unique_ptr<File> m_file;
    QString m_path;
    QString m_error;
};

} // namespace quorv

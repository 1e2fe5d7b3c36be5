#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace quorv
{

class Catalogue;

// The daily copy of a catalogue file: once a day of use, just before the first
// change, a consistent copy made by the engine itself (VACUUM INTO, never a copy
// of the file's bytes) in the folder "sauvegardes" beside the catalogue, named
// after the catalogue and the day ("quorv-2026-12-13.mdb"). The last ten copies
// are kept. A failure is reported once and stops nothing: the change goes on.
class DailyBackup
{
public:
    static constexpr int kKept = 10;

    DailyBackup(Catalogue &catalogue, std::function<void(const QString &)> reportFailure,
                std::function<QDate()> today = &QDate::currentDate);

    // Hooks the copy before the catalogue's changes; does nothing for a
    // catalogue that is not an SQLite file.
    void install();
    // Makes today's copy unless there is one; false when that failed.
    bool takeIfDue();

    static QString folderFor(const QString &cataloguePath);
    static QString copyPath(const QString &cataloguePath, QDate day);

private:
    bool failed(const QString &cause);
    void prune(const QString &folder) const;

    Catalogue &m_catalogue;
    std::function<void(const QString &)> m_reportFailure;
    std::function<QDate()> m_today;
    QDate m_doneFor;
    QDate m_failedFor;
    bool m_reported = false;
};

} // namespace quorv

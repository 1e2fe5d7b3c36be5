#pragma once

#include <QSettings>
#include <QString>

#include <optional>

namespace quorv
{

// Which catalogue the program opens: the one named on the command line, else the
// server catalogue remembered from an earlier start, else the default file.
// Only server addresses are remembered (they never hold a password); naming a
// file on the command line forgets a remembered server.
class CatalogueChoice
{
public:
    explicit CatalogueChoice(QSettings &settings) : m_settings(settings) {}

    // The catalogue to open, given what the command line named (nullopt: nothing).
    QString location(const std::optional<QString> &named) const;
    // Whether location() came from the settings rather than from the command line.
    bool remembered(const std::optional<QString> &named) const;
    // After a named catalogue opened: remembers a server, forgets one for a file.
    void opened(const std::optional<QString> &named);

private:
    QSettings &m_settings;
};

// The program's own settings (~/.config/quorv/quorv.conf).
QSettings &programSettings();

} // namespace quorv

/*
 * location, remembered and opened all read or write one key of the settings passed in;
 * programSettings gives one QSettings shared by every caller, made at the first call.
 */
#include "store/catalogue_choice.h"

#include "store/catalogue.h"

namespace quorv
{

namespace
{
const QString kKey = QStringLiteral("catalogue/server");
} // namespace

QString CatalogueChoice::location(const std::optional<QString> &named) const
{
    if (named)
        return *named;
    const QString server = m_settings.value(kKey).toString();
    // A stored value that isServerLocation rejects falls back to the default file.
    return Catalogue::isServerLocation(server) ? server : Catalogue::defaultPath();
}

bool CatalogueChoice::remembered(const std::optional<QString> &named) const
{
    return !named && Catalogue::isServerLocation(m_settings.value(kKey).toString());
}

void CatalogueChoice::opened(const std::optional<QString> &named)
{
    if (!named)
        return;
    if (Catalogue::isServerLocation(*named))
        m_settings.setValue(kKey, *named);
    else if (m_settings.contains(kKey))
        m_settings.remove(kKey);
    // sync writes the change out at once.
    m_settings.sync();
}

QSettings &programSettings()
{
    static QSettings settings(QStringLiteral("quorv"), QStringLiteral("quorv"));
    return settings;
}

} // namespace quorv

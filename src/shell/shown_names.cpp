#include "shell/shown_names.h"

#include "store/quoting.h"

#include <algorithm>

namespace quorv::names
{

bool hasControlCharacter(const QString &name)
{
    return std::any_of(name.begin(), name.end(), isControlCharacter);
}

QString shown(const QString &name)
{
    if (!hasControlCharacter(name))
        return name;
    QString out = name;
    for (QChar &c : out)
        if (isControlCharacter(c))
            c = u' ';
    return out;
}

QString plainToolTip(const QString &text)
{
    // A tooltip that looks like markup is read as markup: escaped, it is not.
    return QStringLiteral("<p style='white-space:pre'>") + shown(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace quorv::names

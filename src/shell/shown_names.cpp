#include "shell/shown_names.h"

namespace quorv::names
{

namespace
{

bool isControl(QChar c)
{
    const QChar::Category k = c.category();
    return k == QChar::Other_Control || k == QChar::Separator_Line ||
           k == QChar::Separator_Paragraph;
}

} // namespace

bool hasControlCharacter(const QString &name)
{
    for (const QChar c : name)
        if (isControl(c))
            return true;
    return false;
}

QString shown(const QString &name)
{
    if (!hasControlCharacter(name))
        return name;
    QString out = name;
    for (QChar &c : out)
        if (isControl(c))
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

#pragma once

// What the sheet tests read: descriptions from this folder's fixtures or from the
// RTF codec's, and the words of a printed PDF file. Header only.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quorv::testing
{

// A description from this folder's fixtures or from the RTF codec's.
inline QString fixture(const QString &file)
{
    for (const QString &dir : {QStringLiteral(QUORV_TEST_DATA "/fixtures/"),
                               QStringLiteral(QUORV_RICHTEXT_FIXTURES "/")}) {
        QFile f(dir + file);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromLatin1(f.readAll());
    }
    qFatal("missing fixture %s", qPrintable(file));
    return {};
}

// The words of a text, in order: what a PDF's text must give back.
inline QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The text of a PDF file as poppler's pdftotext reads it.
inline QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>")
            .arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words of a PDF file's text, without the page number printed at the foot
// of each page.
inline QStringList pdfWords(const QString &path)
{
    QStringList all;
    const QStringList pages = pdfText(path).split(u'\f');
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QStringList page = words(pages[i]);
        if (!page.isEmpty() && page.constLast() == QString::number(i + 1))
            page.removeLast();
        all += page;
    }
    return all;
}

} // namespace quorv::testing

#pragma once

#include <QFont>
#include <QString>
#include <QTextCharFormat>

// How a run of a QTextDocument looks once every property it does not set is
// taken from the document's default font, and the alignment codes of the
// Windows control. The writer and the rich-text box read formats through these.
namespace quorv::richformat
{

QString family(const QTextCharFormat &f, const QFont &base);
double pointSize(const QTextCharFormat &f, const QFont &base);
bool bold(const QTextCharFormat &f, const QFont &base);
bool italic(const QTextCharFormat &f, const QFont &base);
bool underline(const QTextCharFormat &f, const QFont &base);
bool strikeOut(const QTextCharFormat &f, const QFont &base);

// Alignment codes: 0 left, 1 right, 2 centre (the control's SelAlignment),
// and 3 justified, which RTF has and the control does not offer.
enum Alignment : int { Left = 0, Right = 1, Centre = 2, Justified = 3 };
Alignment alignmentCode(Qt::Alignment a);
Qt::Alignment alignmentOf(int code);

} // namespace quorv::richformat

// The spell files dropped on a game's spells, read alone: files larger than one
// read, up to and past the largest file taken, and the text encodings.
#include "commands/spell_files.h"
#include "richtext/rtf_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quorv;

class TestSpellFiles : public QObject
{
    Q_OBJECT
private slots:
    void filesAreReadToTheirEnd_data();
    void filesAreReadToTheirEnd();
    void lastLineEndEndsTheLastParagraph_data();
    void lastLineEndEndsTheLastParagraph();
};

void TestSpellFiles::filesAreReadToTheirEnd_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");    // the description's text when taken
    QTest::addColumn<QString>("refusal"); // empty: taken

    // A 200 KiB generator group sits before the text, so the text after it must still be reached.
    const QByteArray filler(200 * 1024, 'a');
    QTest::newRow("rtf whose text follows a group larger than one read")
        << "Long.rtf"
        << QByteArray("{\\rtf1\\ansi{\\*\\generator ") + filler + "}\\pard fin du sort\\par}"
        << "fin du sort\n"
        << "";
    // The byte order mark is dropped, CR LF ends a paragraph, and plainText ends every paragraph
    // with "\n".
    QTest::newRow("utf-8 with a byte order mark")
        << "Soins.txt" << QByteArray("\xef\xbb\xbf"
                                     "D\xc3\xa9g\xc3\xa2ts\r\nfin")
        << "Dégâts\nfin\n"
        << "";
    // These bytes are not valid UTF-8; they are read as windows-1252, giving "Portée €".
    QTest::newRow("windows-1252")
        << "Eclair.txt" << QByteArray("Port\xe9"
                                      "e \x80")
        << "Portée €\n"
        << "";
    // An empty file is still taken and gives a single empty paragraph.
    QTest::newRow("empty text") << "Vide.txt" << QByteArray() << "\n"
                                << "";
    // The refusal shows the name with each control character replaced by U+FFFD; spell.name is
    // still checked against the raw name.
    QTest::newRow("a name with control characters, shown without them")
        << QString::fromUtf8("Mal\u202Efdp\u0007\u2028x.txt") << QByteArray("texte") << ""
        << QString::fromUtf8("«\u00A0Mal\uFFFDfdp\uFFFD\uFFFDx.txt\u00A0» : son nom contient des "
                             "caractères de contrôle");
    // 16 MiB plus one byte of line ends is refused; the message cites 65000 characters.
    QTest::newRow("past the largest file")
        << "Enorme.txt" << QByteArray(16 * 1024 * 1024 + 1, '\n') << ""
        << "«\u00A0Enorme.txt\u00A0» : il est trop long (65000 caractères au plus)";
}

void TestSpellFiles::filesAreReadToTheirEnd()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    QVERIFY(isSpellFile(path));
    const SpellFile spell = readSpellFile(path);
    // The name is the file name up to its last dot, as "Long" for "Long.rtf".
    QCOMPARE(spell.name, fileName.left(fileName.lastIndexOf(QLatin1Char('.'))));
    QCOMPARE(spell.refusal, refusal);
    if (!refusal.isEmpty()) {
        // A refused file carries no description.
        QVERIFY(spell.description.isEmpty());
        return;
    }
    // The description is handed over as Latin-1 bytes, so a character such as € can only reach the
    // expected text through an RTF escape.
    QCOMPARE(RtfReader::plainText(spell.description.toLatin1()), text);
}

void TestSpellFiles::lastLineEndEndsTheLastParagraph_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("paragraphs");

    const QStringList two{QStringLiteral("Ligne 1"), QStringLiteral("Ligne 2")};
    const QStringList twoThenEmpty{QStringLiteral("Ligne 1"), QStringLiteral("Ligne 2"), QString()};
    QTest::newRow("LF") << QByteArray("Ligne 1\nLigne 2\n") << two;
    QTest::newRow("CR LF") << QByteArray("Ligne 1\r\nLigne 2\r\n") << two;
    QTest::newRow("CR") << QByteArray("Ligne 1\rLigne 2\r") << two;
    // A missing final line end gives the same two paragraphs as a present one.
    QTest::newRow("no final line end") << QByteArray("Ligne 1\r\nLigne 2") << two;
    // Only the last line end closes a line; the one before it leaves one empty paragraph.
    QTest::newRow("two final line ends")
        << QByteArray("Ligne 1\r\nLigne 2\r\n\r\n") << twoThenEmpty;
    QTest::newRow("two final LF") << QByteArray("Ligne 1\nLigne 2\n\n") << twoThenEmpty;
    // A single line end closes one empty line, so one empty paragraph results.
    QTest::newRow("a line end alone") << QByteArray("\r\n") << QStringList{QString()};
}

// A text file's final line end closes its last line: it adds no empty paragraph.
void TestSpellFiles::lastLineEndEndsTheLastParagraph()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, paragraphs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Lignes.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    const SpellFile spell = readSpellFile(path);
    QCOMPARE(spell.refusal, QString());
    QTextDocument doc;
    RtfReader::read(spell.description.toLatin1(), &doc);
    QStringList shown;
    // Each QTextBlock of the read document is one paragraph of the description.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        shown.append(block.text());
    QCOMPARE(shown, paragraphs);
}

QTEST_MAIN(TestSpellFiles)
#include "tst_spell_files.moc"

// What the desktop gives the program: Qt's standard dialogs in French, and the
// fonts that the descriptions name shown through metric-compatible stand-ins
// while the stored RTF keeps the names it was written with.

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "shell/french_translations.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace
{

// Checks that Qt's standard dialogs show French texts once the program's translations are
// installed. Also checks that fonts named by the documents resolve to other families, while the
// QFont keeps the requested name, and that RTF read and written back keeps its font table names.
// initTestCase must pass first, since every dialog row relies on its translations and French
// locale. textsOf gathers the raw text of every push button and label below a dialog, so a row can
// search them without knowing the dialog's layout.
QStringList textsOf(const QWidget &dialog)
{
    QStringList texts;
    for (const QPushButton *b : dialog.findChildren<QPushButton *>())
        texts << b->text();
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        texts << l->text();
    return texts;
}

} // namespace

class TestFrenchDesktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void standardDialogsSpeakFrench_data();
    void standardDialogsSpeakFrench();
    void namedFontsShowThroughTheirStandIns_data();
    void namedFontsShowThroughTheirStandIns();
    void storedRtfKeepsTheNamedFonts();
};

void TestFrenchDesktop::initTestCase()
{
    // The install must report success; the message names the missing translation files as the
    // likely cause, so later rows do not fail with a vaguer message.
    QVERIFY2(quorv::installFrenchTranslations(*QCoreApplication::instance()),
             "Qt's French translations (qt6-translations-l10n) are not installed");
    // The default locale must be French by this point, whatever set it; the dialogs' texts follow
    // it.
    QCOMPARE(QLocale().language(), QLocale::French);
}

void TestFrenchDesktop::standardDialogsSpeakFrench_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("french");
    // Each row names a dialog and texts that must all appear among its buttons and labels;
    // mnemonic ampersands are part of the raw texts, so "&base" is written with its ampersand.
    QTest::newRow("colour dialog") << "colour" << QStringList{"Couleurs de &base", "Annuler"};
    QTest::newRow("input box") << "input" << QStringList{"Annuler"};
    QTest::newRow("file dialog") << "file" << QStringList{"Annuler"};
}

void TestFrenchDesktop::standardDialogsSpeakFrench()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, french);
    std::unique_ptr<QDialog> shown;
    // The colour and file dialogs are kept off the platform's native dialogs, whose windows have
    // no Qt child widgets for textsOf to find.
    if (dialog == QLatin1String("colour")) {
        auto *d = new QColorDialog;
        d->setOption(QColorDialog::DontUseNativeDialog);
        shown.reset(d);
    } else if (dialog == QLatin1String("input")) {
        shown = std::make_unique<QInputDialog>();
    } else {
        auto *d = new QFileDialog;
        d->setOption(QFileDialog::DontUseNativeDialog);
        shown.reset(d);
    }
    shown->show();
    // The dialog is shown and exposed before its texts are read, so they come from the dialog as
    // the user sees it.
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QStringList texts = textsOf(*shown);
    for (const QString &text : french)
        QVERIFY2(texts.contains(text), qPrintable(texts.join(QLatin1String(" | "))));
    // The English word must also be absent, so a dialog showing both translated and untranslated
    // buttons still fails; each failure message lists every text found, joined by " | ".
    QVERIFY2(!texts.contains(QStringLiteral("Cancel")), qPrintable(texts.join(" | ")));
}

void TestFrenchDesktop::namedFontsShowThroughTheirStandIns_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif";
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono";
    QTest::newRow("Verdana") << "Verdana"
                             << "DejaVu Sans";
}

void TestFrenchDesktop::namedFontsShowThroughTheirStandIns()
{
    QFETCH(QString, named);
    QFETCH(QString, shown);
    QFont font(named);
    font.setPointSizeF(8.25);
    QCOMPARE(QFontInfo(font).family(), shown);
    // The font keeps the name it was asked for.
    QCOMPARE(font.family(), named);
}

void TestFrenchDesktop::storedRtfKeepsTheNamedFonts()
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Verdana;}{\\f1\\froman "
                           "Times New Roman;}{\\f2\\fswiss Arial;}}\\pard\\f0\\fs20 Boule "
                           "\\f1 de \\f2 feu\\par}";
    QTextDocument doc;
    quorv::RtfReader::read(rtf, &doc);
    const QByteArray written = quorv::RtfWriter::write(&doc);
    // Each name is searched with its closing semicolon, so it must appear as a whole font table
    // entry.
    for (const char *name : {"Verdana;", "Times New Roman;", "Arial;"})
        QVERIFY2(written.contains(name), written.constData());
    for (const char *standIn : {"Liberation", "DejaVu"})
        QVERIFY2(!written.contains(standIn), written.constData());
}

QTEST_MAIN(TestFrenchDesktop)
#include "tst_french_desktop.moc"

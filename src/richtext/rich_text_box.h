#pragma once

#include <QTextBlock>
#include <QTextEdit>

#include <memory>
#include <optional>
#include <utility>

class QPagedPaintDevice;

namespace quorv
{

// The selection's format as one reading: each value is empty when the selection
// holds more than one value of it.
struct SelectionFormat {
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<int> alignment;
};

// The rich-text box of the spell editor and of the character sheet: a
// QTextEdit that offers the operations of the Windows RichTextBox control,
// under their names. Positions and lengths count characters of the plain
// text in which every paragraph break is CR LF (two characters) and a soft
// line break (RTF \line) is one vertical tab.
//
// setText() hides QTextEdit::setText(): call it through a RichTextBox (not
// a QTextEdit pointer) to get plain-text semantics.
class RichTextBox : public QTextEdit
{
    Q_OBJECT
public:
    explicit RichTextBox(QWidget *parent = nullptr);

    // The plain text, paragraphs separated by CR LF, without a final break.
    QString Text() const;
    // Replaces the whole content; CR LF, CR and LF all break paragraphs. The
    // text takes the base font.
    void setText(const QString &text);

    // The whole content as a complete RTF document, "{\rtf1" ... "}" CR LF.
    QString TextRTF() const;
    QByteArray TextRTFBytes() const;
    // Loads an RTF document, also one into whose body other documents have
    // been spliced. Text that is not RTF is loaded as plain text, so the
    // empty text empties the box. The QString form encodes characters
    // outside ASCII as the RTF reader expects them (cp1252 or \uN).
    void setTextRTF(const QByteArray &rtf);
    void setTextRTF(const QString &rtf);

    int SelStart() const;
    // Puts the caret at start (cut at the end): the selection becomes empty.
    void setSelStart(int start);
    int SelLength() const;
    // Selects length characters from the selection's start, cut at the end.
    void setSelLength(int length);

    // Each read gives the selection's value, the caret's format when nothing
    // is selected, and no value when the selection holds more than one.
    std::optional<QString> SelFontName() const;
    std::optional<double> SelFontSize() const; // points
    std::optional<bool> SelBold() const;
    std::optional<bool> SelItalic() const;
    std::optional<bool> SelUnderline() const;
    std::optional<int> SelAlignment() const; // 0 left, 1 right, 2 centre
    // All of the above in one pass over the selection's fragments, which ends as
    // soon as every character value is known to be mixed.
    SelectionFormat SelFormat() const;

    void setSelFontName(const QString &name);
    void setSelFontSize(double points);
    void setSelBold(bool on);
    void setSelItalic(bool on);
    void setSelUnderline(bool on);
    void setSelAlignment(int alignment);
    void setSelColor(const QColor &color);
    // A colour as the Windows control takes it, packed as 0x00BBGGRR.
    void setSelColorBgr(quint32 bgr);

    // The base font: the one that text set by setText() and text without a
    // font of its own show in. The size stays when the name or weight change.
    void setBaseFontName(const QString &name);
    void setBaseFontBold(bool bold);
    void setBaseFontSize(double points);

    // Prints the selected content on device; with nothing selected, the
    // whole content.
    void SelPrint(QPagedPaintDevice *device) const;
    // The document that SelPrint() prints.
    std::unique_ptr<QTextDocument> selectionDocument() const;

signals:
    // The selection or the caret moved.
    void selChange();
    // A key was released in the box: Qt's key code and modifiers.
    void keyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    // Text typed or pasted into a run of a symbol font (Symbol, Wingdings)
    // becomes the characters that the font's glyphs for those keys draw, as
    // the box shows them: "a" typed in Symbol is α, written and read back as α.
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    std::pair<QTextBlock, QTextBlock> selectedBlocks() const;
    int toBoxPosition(int documentPosition) const;
    int toDocumentPosition(int boxPosition) const;
    int boxLength() const;
    void select(int start, int end);
    template <typename T, typename Get> std::optional<T> uniform(Get get) const;
    void mergeFormat(const QTextCharFormat &format);
    void useBaseFont(const QFont &font);
    void noteSelection();
    // The text as the glyphs of the caret's symbol font draw it; the text
    // itself when the caret's font is no symbol font.
    QString drawnAtCaret(const QString &typed) const;

    int m_lastAnchor = -1;
    int m_lastPosition = -1;
};

} // namespace quorv

/*
 * Shows a search window whose query box, scope toggle, status line and result list are placed at
 * fixed pixel spots on a fixed-size window. Each change of the query text runs the given search
 * function, with an empty game meaning every game, and refills the list. Each list item holds the
 * spell's number, its game and its snippet as marked HTML, and HitDelegate paints those values.
 * The scope comes from m_currentGame and m_allGames through allGames(), which the toggle's
 * picture, its enabled state and each search all read. Key and mouse events reaching eventFilter
 * steer the list from the query box and turn Enter or a double click into the chosen or
 * editRequested signals.
 */
#include "search/fchercher.h"

#include "shell/help_opener.h"
#include "shell/picture_button.h"
#include "shell/pictures.h"
#include "shell/twips.h"
#include "store/catalogue.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace quorv
{

namespace
{

// Item data roles start at Qt::UserRole so they never clash with Qt's own roles: the spell number,
// its game, and the HTML that markedHtml builds for the delegate.
enum Role { NumRole = Qt::UserRole, GameRole, SnippetRole };

// The status's place beside the toggle; a text too long for one line takes a
// second, into the room left between the query box and the results.
const QRect kStatusPlace(250, 46, 258, 21);
// Two-line status spans y 40 to 74, 34 pixels high, so it grows above the toggle's top at 46 and
// stops just above the result list at 76.
constexpr int kStatusTwoLinesTop = 40;
constexpr int kStatusTwoLinesBottom = 74;
// Used twice: as the box's maximum length, and in runSearch, where a query this long is taken as
// possibly cut.
constexpr int kLongestQuery = 200;

// The pale yellow of the spell lists.
const QColor kListColour(247, 233, 170);
// Background behind each found word in a snippet.
const QColor kMarkColour(226, 180, 60);

// Builds the snippet as HTML, escaping every piece so that description text is never read as
// markup, and wrapping each mark in a coloured bold tag; marks are walked in order, with `at` as
// the end of the last one used.
QString markedHtml(const SearchSnippet &snippet)
{
    QString html;
    int at = 0;
    for (const SearchSnippet::Mark &m : snippet.marks) {
        // A mark that starts before the previous one ended, or runs past the text, is skipped and
        // its words stay plain; with text "fire ball" and marks {0,4} and {2,3}, "fire" is marked,
        // `at` becomes 4, the second mark is dropped and " ball" follows escaped.
        if (m.start < at || m.start + m.length > snippet.text.size())
            continue;
        html += snippet.text.mid(at, m.start - at).toHtmlEscaped();
        html += QStringLiteral("<b style=\"background-color:%1\">").arg(kMarkColour.name());
        html += snippet.text.mid(m.start, m.length).toHtmlEscaped();
        html += QStringLiteral("</b>");
        at = m.start + m.length;
    }
    html += snippet.text.mid(at).toHtmlEscaped();
    return html;
}

// A result: the spell's name in bold and its game on the first line, the part of
// its description around the first word found on the next two, found words marked.
class HitDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints three layers: the bold name and the game on the first line, then the snippet laid out
    // by a QTextDocument and clipped to two lines; save and restore wrap the translation and clip
    // so that the separator line is drawn in item coordinates.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        const QColor text = selected ? option.palette.highlightedText().color() : Qt::black;
        const QRect area = option.rect.adjusted(4, 2, -4, -2);
        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        const QFontMetrics metrics(option.font);
        painter->setFont(bold);
        painter->setPen(text);
        const QString name = index.data(Qt::DisplayRole).toString();
        const QString game = index.data(GameRole).toString();
        // The game is right-aligned, so the name is elided to leave the game's width plus a 12
        // pixel gap, but it keeps at least 40 pixels however wide the game is.
        const int gameWidth = metrics.horizontalAdvance(game) + 12;
        const QString shownName =
            boldMetrics.elidedText(name, Qt::ElideRight, qMax(40, area.width() - gameWidth));
        painter->drawText(area.left(), area.top() + boldMetrics.ascent(), shownName);
        painter->setFont(option.font);
        painter->setPen(selected ? text : QColor(110, 96, 60));
        painter->drawText(QRect(area.left(), area.top(), area.width(), metrics.height()),
                          Qt::AlignRight | Qt::AlignTop, game);

        QTextDocument doc;
        doc.setDefaultFont(option.font);
        doc.setDocumentMargin(0);
        doc.setTextWidth(area.width());
        // The snippet role already holds escaped HTML, so it is inserted as is; the span colours
        // the text, using the highlighted text colour when the row is selected.
        doc.setHtml(QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(selected ? text.name() : QStringLiteral("#303030"),
                             index.data(SnippetRole).toString()));
        // Starts one pixel below the bold line; the clip of two line spacings cuts the snippet to
        // at most two lines.
        const int lineTop = area.top() + boldMetrics.height() + 1;
        painter->translate(area.left(), lineTop);
        const QRect clip(0, 0, area.width(), 2 * metrics.lineSpacing());
        painter->setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, text);
        doc.documentLayout()->draw(painter, context);
        painter->restore();
        // A thin line between results.
        painter->save();
        painter->setPen(QColor(200, 186, 130));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    // Three line spacings cover the name and two snippet lines, and 8 pixels cover the 2-pixel top
    // and bottom insets and the gaps; since the list has uniform item sizes, every row takes this
    // height.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QFontMetrics metrics(option.font);
        return QSize(200, 3 * metrics.lineSpacing() + 8);
    }
};

} // namespace

// All geometry is in absolute pixels over the background picture, which is why the size is fixed;
// textChanged drives runSearch, so setQuery searches too, and refreshToggle sets the toggle's
// first picture.
fChercher::fChercher(HelpOpener &help, QWidget *parent)
    : BorderlessWindow(picture(Picture::SearchBackground), Movable::Yes, Qt::Tool, parent),
      m_help(help)
{
    setWindowTitle(QStringLiteral("Chercher un sort"));
    setFixedSize(520, 440);

    auto *word = new QLabel(this);
    word->setPixmap(picture(Picture::WordChercher));
    word->setGeometry(12, 14, 77, 21);
    setArrowPointer(word);

    m_query = new QLineEdit(this);
    m_query->setGeometry(98, 12, 360, 25);
    m_query->setMaxLength(kLongestQuery);
    m_query->setPlaceholderText(QStringLiteral("mots du nom ou de la description"));
    m_query->setFont(QFont(QStringLiteral("Verdana"), 10));
    // With the focus the box's edge turns amber and one pixel thicker, the text kept
    // in its place: an amber that stands out both on the dark edge it replaces and
    // on the white inside it covers.
    m_query->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; "
                                          "border: 1px solid #303030; padding: 1px 3px; } "
                                          "QLineEdit:focus { border: 2px solid rgb(200, 120, 0); "
                                          "padding: 0px 2px; }"));
    m_query->setAccessibleName(QStringLiteral("Mots à chercher"));
    m_query->setAccessibleDescription(
        QStringLiteral("Entrée : montrer le sort, Ctrl+Entrée : le modifier, Échap : fermer"));
    setArrowPointer(m_query);

    m_close = new PictureButton(0, picture(Picture::Cross), QStringLiteral("Fermer la recherche"),
                                this);
    m_close->setGeometry(474, 8, 34, 32);
    m_close->setAccessibleName(QStringLiteral("Fermer la recherche"));
    m_close->setAccessibleDescription(QStringLiteral("Échap"));
    setArrowPointer(m_close);

    m_toggle = new PictureButton(1, picture(Picture::BoxEmpty),
                                 QStringLiteral("Chercher dans tous les jeux"), this);
    m_toggle->setGeometry(98, 46, 21, 21);
    m_toggle->setCheckable(true);
    m_toggle->setAccessibleName(QStringLiteral("Chercher dans tous les jeux"));
    setArrowPointer(m_toggle);
    m_toggleLabel = new QLabel(QStringLiteral("tous les jeux"), this);
    m_toggleLabel->setGeometry(125, 46, 118, 21);
    m_toggleLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_toggleLabel->setFont(QFont(QStringLiteral("Verdana"), 9, QFont::Bold));
    setArrowPointer(m_toggleLabel);

    m_status = new QLabel(this);
    m_status->setGeometry(kStatusPlace);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: white; background: rgba(0, 0, 0, 150); "
                                           "padding: 0 4px;"));
    m_status->setFont(QFont(QStringLiteral("Verdana"), 8));

    m_results = new QListWidget(this);
    m_results->setGeometry(12, 76, 496, 352);
    m_results->setAccessibleName(QStringLiteral("Sorts trouvés"));
    m_results->setFont(QFont(QStringLiteral("Arial"), 9));
    m_results->setUniformItemSizes(true);
    m_results->setItemDelegate(new HitDelegate(m_results));
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = m_results->palette();
    palette.setColor(QPalette::Base, kListColour);
    m_results->setPalette(palette);
    setArrowPointer(m_results);

    // The word is the query box's caption, for a screen reader too.
    word->setAccessibleName(QStringLiteral("Chercher"));
    word->setBuddy(m_query);
    m_toggleLabel->setBuddy(m_toggle);
    // Tab moves from the query box to the toggle, then the list, then the close button.
    setTabOrder(m_query, m_toggle);
    setTabOrder(m_toggle, m_results);
    setTabOrder(m_results, m_close);

    connect(m_query, &QLineEdit::textChanged, this, &fChercher::runSearch);
    connect(m_close, &PictureButton::clicked, this, [this] { close(); });
    // Flips the stored choice; when no game is current, refreshToggle has already disabled the
    // button.
    connect(m_toggle, &PictureButton::clicked, this, [this] { setAllGames(!m_allGames); });
    refreshToggle();
}

// With no current game this is true whatever m_allGames holds, and m_allGames is kept, so the
// ticked or unticked choice comes back once a game is current.
bool fChercher::allGames() const
{
    return m_allGames || m_currentGame.isEmpty();
}

// Setting the same value does nothing and does not search; otherwise the toggle is redrawn before
// searching again.
void fChercher::setAllGames(bool all)
{
    if (m_allGames == all)
        return;
    m_allGames = all;
    refreshToggle();
    runSearch();
}

// The picture and checked state follow allGames() rather than m_allGames, so a toggle without a
// current game shows ticked while staying disabled.
void fChercher::refreshToggle()
{
    // Without a current game the search is over every game, whatever the toggle says.
    m_toggle->setPixmap(picture(allGames() ? Picture::BoxTicked : Picture::BoxEmpty));
    m_toggle->setChecked(allGames());
    m_toggle->setEnabled(!m_currentGame.isEmpty());
    const QString scope = m_currentGame.isEmpty()
                              ? QStringLiteral("Aucun jeu courant : la recherche porte sur tous "
                                               "les jeux")
                              : QStringLiteral("Sinon, seulement dans le jeu %1")
                                    .arg(m_currentGame);
    m_toggle->setToolTip(QStringLiteral("Chercher dans tous les jeux"));
    m_toggle->setAccessibleDescription(scope);
    m_toggleLabel->setToolTip(scope);
}

// Clears m_left because the runSearch at the end already gives fresh results; the window is placed
// only when it is hidden, so a shown window stays where it was moved.
void fChercher::open(const QString &currentGame)
{
    m_currentGame = currentGame;
    m_left = false; // searched below
    refreshToggle();
    if (QWidget *owner = parentWidget(); owner && !isVisible()) {
        // Over the right part of the main window, its right edge on the main
        // window's, leaving the names of the game's spell list, where a chosen
        // result is shown, in view; never past the main window's edges.
        const QRect o = owner->frameGeometry();
        const QSize size = frameGeometry().size();
        // Example: an owner at (100, 50) sized 800 by 600 and a window 520 by 440 give x = 100 +
        // 280 = 380 and y = 50 + qBound(0, 48, 160) = 98; an owner narrower than the window gives
        // x = its left edge.
        move(o.left() + qMax(0, o.width() - size.width()),
             o.top() + qBound(0, 48, qMax(0, o.height() - size.height())));
    }
    show();
    raise();
    activateWindow();
    m_query->setFocus(Qt::ShortcutFocusReason);
    m_query->selectAll();
    runSearch();
}

// Only updates the scope and the toggle; the list stays as it is until refresh or the next search.
void fChercher::followGame(const QString &game)
{
    if (game == m_currentGame)
        return;
    m_currentGame = game;
    refreshToggle();
}

void fChercher::setQuery(const QString &text)
{
    m_query->setText(text);
}

// Losing activation records whether the window was shown; a later activation then refreshes once,
// so a hidden window that loses focus does not refresh when it comes back.
void fChercher::changeEvent(QEvent *event)
{
    BorderlessWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        m_left = isVisible();
    } else if (m_left) {
        m_left = false;
        refresh();
    }
}

// The current spell number and the scroll value are read before runSearch clears the list; the
// spell is found again by number, otherwise runSearch's row 0 stays current, and the scroll is set
// last so that setCurrentRow's own scrolling does not win.
void fChercher::refresh()
{
    if (!isVisible())
        return;
    const int current = currentSpell();
    const int scrolled = m_results->verticalScrollBar()->value();
    runSearch();
    for (int row = 0; row < m_results->count(); ++row) {
        if (m_results->item(row)->data(NumRole).toInt() == current) {
            m_results->setCurrentRow(row);
            break;
        }
    }
    m_results->verticalScrollBar()->setValue(scrolled);
}

QList<int> fChercher::shownSpells() const
{
    QList<int> spells;
    for (int i = 0; i < m_results->count(); ++i)
        spells.append(m_results->item(i)->data(NumRole).toInt());
    return spells;
}

// 0 when no result is current.
int fChercher::currentSpell() const
{
    const QListWidgetItem *item = m_results->currentItem();
    return item ? item->data(NumRole).toInt() : 0;
}

QString fChercher::status() const
{
    return m_status->text();
}

// Clearing first means an empty or blank query, or no search function, leaves an empty list and a
// blank status.
void fChercher::runSearch()
{
    m_results->clear();
    const QString query = m_query->text();
    if (!m_search || query.trimmed().isEmpty()) {
        m_status->clear();
        return;
    }
    const Outcome outcome = m_search(query, allGames() ? QString() : m_currentGame);
    for (const SearchHit &hit : outcome.hits) {
        auto *item = new QListWidgetItem(hit.name);
        item->setData(NumRole, hit.num);
        item->setData(GameRole, hit.game);
        item->setData(SnippetRole, markedHtml(hit.snippet));
        // The text of a description is shown as it is, never read as markup.
        item->setToolTip(Qt::convertFromPlainText(hit.snippet.text, Qt::WhiteSpaceNormal));
        // Heard as it is seen: the name, its game, then the words around what was found.
        item->setData(
            Qt::AccessibleTextRole,
            QStringLiteral("%1, %2 : %3").arg(hit.name, hit.game, hit.snippet.text.simplified()));
        m_results->addItem(item);
    }
    if (m_results->count() > 0)
        m_results->setCurrentRow(0);
    QString status;
    const qsizetype n = outcome.hits.size();
    // The box takes no more than its longest query, and the search gives no more
    // than its most results: either limit reached is said, or the user would take
    // what is shown for all there is.
    const bool queryCut = query.size() >= kLongestQuery;
    // Example: n = 1 with a cut query gives "1 sort trouvé. La recherche s'arrête à 200
    // caractères."; n at kMaxSearchHits asks the user to narrow the search only when the query was
    // not cut.
    if (n == 0)
        status = QStringLiteral("Aucun sort trouvé");
    else if (n == 1)
        status = QStringLiteral("1 sort trouvé");
    else if (n >= kMaxSearchHits && !queryCut)
        status = QStringLiteral("Les %1 premiers sorts trouvés\u00A0; précisez la recherche pour "
                                "voir les autres.")
                     .arg(n);
    else if (n >= kMaxSearchHits)
        status = QStringLiteral("Les %1 premiers sorts trouvés").arg(n);
    else
        status = QStringLiteral("%1 sorts trouvés").arg(n);
    if (queryCut)
        status += QStringLiteral(". La recherche s'arrête à %1 caractères.").arg(kLongestQuery);
    // A message from the search replaces the whole status, counts included, and goes in the
    // tooltip too, since showStatus keeps it on one line and may elide it.
    if (!outcome.message.isEmpty()) {
        status = outcome.message;
        m_status->setToolTip(outcome.message);
    } else {
        m_status->setToolTip(QString());
    }
    showStatus(status, outcome.message.isEmpty());
}

// Wraps only when wrapping is allowed, the text is wider than room (248 pixels) and its
// word-wrapped height fits the 34 pixel two-line place; otherwise it uses one line, elided at
// room.
void fChercher::showStatus(const QString &status, bool mayWrap)
{
    // One line in the status's place; the counts and the notices of a limit reached
    // take two when they need them. A search's own message too long for one line is
    // cut with "…" and read whole in the tooltip.
    const QFontMetrics metrics(m_status->font());
    const int room = kStatusPlace.width() - 10;
    const QRect twoLines(kStatusPlace.left(), kStatusTwoLinesTop, kStatusPlace.width(),
                         kStatusTwoLinesBottom - kStatusTwoLinesTop);
    const bool wraps =
        mayWrap && metrics.horizontalAdvance(status) > room &&
        metrics.boundingRect(QRect(0, 0, room, twoLines.height()), Qt::TextWordWrap, status)
                .height() <= twoLines.height();
    m_status->setGeometry(wraps ? twoLines : kStatusPlace);
    m_status->setText(wraps ? status : metrics.elidedText(status, Qt::ElideRight, room));
}

// Does nothing without a current item; an edit closes the window before emitting, while showing a
// spell leaves the window open.
void fChercher::activate(bool edit)
{
    const QListWidgetItem *item = m_results->currentItem();
    if (!item)
        return;
    const int num = item->data(NumRole).toInt();
    const QString game = item->data(GameRole).toString();
    if (edit) {
        close();
        emit editRequested(num, game);
    } else {
        emit chosen(num, game);
    }
}

// The new row is clamped to the list: with 5 rows, row 3 current and a page of 8, PageDown lands
// on row 4; with no current row (-1), Down lands on row 0.
void fChercher::moveCurrent(int step)
{
    const int count = m_results->count();
    if (count == 0)
        return;
    const int row = qBound(0, m_results->currentRow() + step, count - 1);
    m_results->setCurrentRow(row);
    m_results->scrollToItem(m_results->item(row));
}

// Clicks on the toggle label and double clicks on the list viewport are always consumed, even with
// another button or no current game, so no default handling runs after them.
bool fChercher::eventFilter(QObject *watched, QEvent *event)
{
    // The words beside the toggle switch it too.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_toggleLabel) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
            !m_currentGame.isEmpty())
            setAllGames(!m_allGames);
        return true;
    }
    // A double click of the left button on a result shows it, and only that.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_results->viewport()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (QListWidgetItem *item = m_results->itemAt(mouse->position().toPoint())) {
                m_results->setCurrentItem(item);
                activate(false);
            }
        }
        return true;
    }
    // Arrow and page keys are taken over only in the query box; in the list they fall through to
    // the list's own handling.
    if (event->type() == QEvent::KeyPress &&
        (watched == m_query || watched == m_results || watched == m_results->viewport())) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activate(key->modifiers() & Qt::ControlModifier);
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            if (watched == m_query) {
                // A page is the number of whole rows the viewport shows, at least 1; for example,
                // a 340-pixel viewport with 50-pixel rows gives 6.
                const int page = qMax(1, m_results->viewport()->height() /
                                             qMax(1, m_results->sizeHintForRow(0)));
                const int step = key->key() == Qt::Key_Down   ? 1
                                 : key->key() == Qt::Key_Up   ? -1
                                 : key->key() == Qt::Key_PageDown ? page
                                                                  : -page;
                moveCurrent(step);
                return true;
            }
            break;
        case Qt::Key_F:
            if (key->modifiers() & Qt::ControlModifier) {
                m_query->setFocus(Qt::ShortcutFocusReason);
                m_query->selectAll();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return BorderlessWindow::eventFilter(watched, event);
}

// Only F1 is handled, opening the help; any other key returns false so the key is left to other
// handlers.
bool fChercher::Form_KeyUp(int KeyCode, Qt::KeyboardModifiers)
{
    if (KeyCode != Qt::Key_F1)
        return false;
    m_help.open(this);
    return true;
}

} // namespace quorv

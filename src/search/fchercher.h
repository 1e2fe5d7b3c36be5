#pragma once

#include "shell/borderless_window.h"
#include "store/search/search_index.h"

#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace quorv
{

class HelpOpener;
class PictureButton;

// The search window: a query box over the list of the spells found, in the
// program's look (a borderless brick wall, picture buttons). Results follow each
// key typed. Enter or a double click on a result asks for it to be shown,
// Ctrl+Enter for it to be opened in the editor; Escape closes the window. The
// window only shows: what a search finds comes from the function it is given.
class fChercher : public BorderlessWindow
{
    Q_OBJECT
public:
    // What one search gives: the hits, or the reason there are none (a failure,
    // or a note to show beside them, such as a slower search).
    struct Outcome {
        QList<SearchHit> hits;
        QString message;
    };
    // query as typed; game: the current game, empty for every game.
    using Search = std::function<Outcome(const QString &query, const QString &game)>;

    fChercher(HelpOpener &help, QWidget *parent = nullptr);

    void setSearch(Search search) { m_search = std::move(search); }

    // Shows the window (again) over its owner, for a current game or none, with
    // the query box focused and its text selected; the results are searched again.
    void open(const QString &currentGame);

    // Puts a query in the box, as typing it does.
    void setQuery(const QString &text);
    // Searches again for the query shown, while the window is shown (the catalogue
    // changed under it), keeping the current spell and the list's scroll when the
    // spell is still found.
    void refresh();
    // The game the window searches when its toggle is not ticked; empty: none.
    QString game() const { return m_currentGame; }
    // That game renamed (the new name) or gone (empty) elsewhere; refresh() then
    // searches it again.
    void followGame(const QString &game);
    // The scope: every game (the toggle is ticked, or no game is current).
    bool allGames() const;
    void setAllGames(bool all);
    // The spells shown, in their order; the one chosen by Enter is the current one.
    QList<int> shownSpells() const;
    int currentSpell() const;
    QString status() const;

signals:
    void chosen(int num, const QString &game);
    void editRequested(int num, const QString &game);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Back in the window after working in another one: what was done there shows
    // in the results.
    void changeEvent(QEvent *event) override;
    bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) override;

private:
    void runSearch();
    void showStatus(const QString &status, bool mayWrap);
    void activate(bool edit);
    void moveCurrent(int step);
    void refreshToggle();

    HelpOpener &m_help;
    Search m_search;
    QString m_currentGame;
    bool m_allGames = false;
    // Another window was worked in while this one was shown.
    bool m_left = false;
    QLineEdit *m_query;
    QListWidget *m_results;
    PictureButton *m_toggle;
    QLabel *m_toggleLabel;
    QLabel *m_status;
    PictureButton *m_close;
};

} // namespace quorv

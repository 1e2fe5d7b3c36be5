#pragma once

// The scripted stand-ins of the program's dialogs, help, printer, colour dialog and progress,
// which the tests and benchmarks answer. In the library quorv_test_support, which
// no program links.

#include "editor/bcolordlg.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/printer.h"
#include "shell/progress.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorv
{

// Records every box it is asked to show and answers from queues; a question with
// no queued answer gets its default button, an input box or a file dialog with
// none is cancelled. A file dialog is recorded with its title as text, its filter
// as title and its suggested path (or folder) as default text; a choice with its
// options, one a line, as default text, answered from choiceAnswers (none: cancelled).
class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind {
        Warning,
        Error,
        Question,
        QuestionDefaultYes,
        Input,
        SaveFile,
        OpenFile,
        Information,
        Choice
    };
    struct Box {
        Kind kind;
        QString text;
        QString title;
        QString defaultText; // input boxes only
    };

    void warning(const QString &text, const QString &title) override;
    void error(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title) override;
    bool questionDefaultYes(const QString &text, const QString &title) override;
    QString input(const QString &prompt, const QString &title, const QString &defaultText) override;
    QString saveFileName(const QString &title, const QString &suggested,
                         const QString &filter) override;
    QString openFileName(const QString &title, const QString &folder,
                         const QString &filter) override;
    void information(const QString &text, const QString &title) override;
    int choose(const QString &text, const QString &title, const QStringList &options) override;

private:
    void open(Kind kind, const QString &text, const QString &title, const QString &defaultText);

public:
    QList<Box> shown;
    // Runs while each box is open, before it is answered: a test waits there, or
    // makes the change that another program would make meanwhile.
    std::function<void(const Box &box)> whileOpen;
    QQueue<bool> questionAnswers;
    QQueue<QString> inputAnswers;
    QQueue<QString> fileAnswers;
    QQueue<int> choiceAnswers;
};

// Records the owner of every request.
class ScriptedHelpOpener : public HelpOpener
{
public:
    void open(QWidget *owner) override { owners.append(owner); }
    QList<QPointer<QWidget>> owners;
};

// Records every document it is asked to print and answers from a queue; with
// none queued the job is printed. Drawn pages are drawn into a PDF document.
class ScriptedPrinter : public Printer
{
public:
    struct Job {
        QString jobName;
        QString text;   // the document's plain text
        QByteArray rtf; // the document as RTF, formats included
        Outcome outcome;
        QByteArray pdf; // drawn pages: the PDF document they were drawn into
    };
    Outcome print(const QTextDocument &doc, const QString &jobName) override;
    Outcome printPages(const PageDrawing &draw, const QString &jobName) override;

    QList<Job> jobs;
    QQueue<Outcome> outcomes;
};

// Records each request and answers from a queue; an empty queue cancels.
class ScriptedColourDialog : public ColourDialog
{
public:
    struct Request {
        QPointer<QWidget> owner;
        CustomColours customColours;
    };
    std::optional<QColor> choose(QWidget *owner, const CustomColours &customColours) override;

    QList<Request> requests;
    QQueue<std::optional<QColor>> answers;
};

// Records the work it is told of; stops the work when it reaches stopAt steps.
class ScriptedProgress : public WorkProgress
{
public:
    void begin(const QString &label) override;
    bool advance(int done, int total) override;
    void end() override;

    QList<QString> labels; // one per piece of work begun
    int lastDone = 0;
    int lastTotal = 0;
    int ended = 0;
    int stopAt = -1; // -1: never
};

} // namespace quorv

/*
 * Implements the scripted doubles: every dialog call goes through open, which records a Box in
 * shown and runs whileOpen, and then the call takes its answer from its own queue or falls back to
 * a default. The printer records each job with an outcome taken from outcomes, or Printed when
 * none is queued. The colour dialog records each request, and progress records labels and counts.
 */
#include "scripted_doubles.h"

#include "richtext/rtf_writer.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTextDocument>

namespace quorv
{

void ScriptedDialogs::open(Kind kind, const QString &text, const QString &title,
                           const QString &defaultText)
{
    shown.append({kind, text, title, defaultText});
    // whileOpen runs before the caller dequeues its answer, so the callback can still push answers
    // onto the queues for the box now open.
    if (whileOpen) {
        const Box box = shown.constLast(); // the callback may open boxes of its own
        whileOpen(box);
    }
}

void ScriptedDialogs::warning(const QString &text, const QString &title)
{
    open(Kind::Warning, text, title, QString());
}

void ScriptedDialogs::error(const QString &text, const QString &title)
{
    open(Kind::Error, text, title, QString());
}

bool ScriptedDialogs::question(const QString &text, const QString &title)
{
    open(Kind::Question, text, title, QString());
    // With no queued answer, question gives false and questionDefaultYes gives true, the default
    // button of each.
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

bool ScriptedDialogs::questionDefaultYes(const QString &text, const QString &title)
{
    open(Kind::QuestionDefaultYes, text, title, QString());
    return questionAnswers.isEmpty() ? true : questionAnswers.dequeue();
}

QString ScriptedDialogs::input(const QString &prompt, const QString &title,
                               const QString &defaultText)
{
    open(Kind::Input, prompt, title, defaultText);
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QString ScriptedDialogs::saveFileName(const QString &title, const QString &suggested,
                                      const QString &filter)
{
    open(Kind::SaveFile, title, filter, suggested);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedDialogs::openFileName(const QString &title, const QString &folder,
                                      const QString &filter)
{
    open(Kind::OpenFile, title, filter, folder);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

void ScriptedDialogs::information(const QString &text, const QString &title)
{
    open(Kind::Information, text, title, QString());
}

int ScriptedDialogs::choose(const QString &text, const QString &title, const QStringList &options)
{
    open(Kind::Choice, text, title, options.join(QLatin1Char('\n')));
    const int answer = choiceAnswers.isEmpty() ? -1 : choiceAnswers.dequeue();
    // A queued answer outside the options counts as a cancel: with three options, a queued 5
    // returns -1, just as an empty queue does.
    return answer >= 0 && answer < options.size() ? answer : -1;
}

Printer::Outcome ScriptedPrinter::print(const QTextDocument &doc, const QString &jobName)
{
    // The document is captured both as plain text and as RTF, so tests can check formats as well
    // as words.
    const Outcome outcome = outcomes.isEmpty() ? Outcome::Printed : outcomes.dequeue();
    jobs.append({jobName, doc.toPlainText(), RtfWriter::write(&doc), outcome, {}});
    return outcome;
}

Printer::Outcome ScriptedPrinter::printPages(const PageDrawing &draw, const QString &jobName)
{
    const Outcome answer = outcomes.isEmpty() ? Outcome::Printed : outcomes.dequeue();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool drawn = true;
    // Only a Printed answer draws; a queued Cancelled or other outcome leaves the job's pdf empty.
    if (answer == Outcome::Printed) {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(jobName);
        pdf.setResolution(300);
        drawn = draw(pdf);
    }
    // A drawing that returns false turns a Printed answer into Cancelled.
    const Outcome outcome = drawn ? answer : Outcome::Cancelled;
    jobs.append({jobName, {}, {}, outcome, buffer.data()});
    return outcome;
}

std::optional<QColor> ScriptedColourDialog::choose(QWidget *owner,
                                                   const CustomColours &customColours)
{
    requests.append({owner, customColours});
    return answers.isEmpty() ? std::nullopt : answers.dequeue();
}

void ScriptedProgress::begin(const QString &label)
{
    labels.append(label);
    // Each new piece of work starts again at 0 of 0.
    lastDone = 0;
    lastTotal = 0;
}

bool ScriptedProgress::advance(int done, int total)
{
    lastDone = done;
    lastTotal = total;
    // With stopAt 3, advance(2, …) continues and advance(3, …) stops; with stopAt -1, work always
    // continues.
    return stopAt < 0 || done < stopAt;
}

void ScriptedProgress::end()
{
    ++ended;
}

} // namespace quorv

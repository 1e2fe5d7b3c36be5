#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

class QWidget;

namespace quorv
{

// The message boxes and the input box of the program. Windows receive one at
// construction: the application passes MessageBoxDialogs, tests a ScriptedDialogs.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // Exclamation icon, one OK button.
    virtual void warning(const QString &text, const QString &title) = 0;
    // Critical icon, one OK button.
    virtual void error(const QString &text, const QString &title) = 0;
    // Exclamation icon, "Oui" and "Non", "Non" the default; true unless the answer is "Non".
    virtual bool question(const QString &text, const QString &title) = 0;
    // The same question with "Oui" the default, for a step the user is expected to take.
    virtual bool questionDefaultYes(const QString &text, const QString &title) = 0;
    // Exclamation icon and one button per choice, the first the default; returns the
    // index of the one clicked, or -1 when the box was closed with Escape.
    virtual int choose(const QString &text, const QString &title, const QStringList &choices) = 0;
    // Prompt, title and default answer with "OK" and "Annuler"; cancelling gives the empty text.
    virtual QString input(const QString &prompt, const QString &title,
                          const QString &defaultText) = 0;
    // A file dialog that asks where to save a file: title, suggested path and
    // name filter ("Documents PDF (*.pdf)"); cancelling gives the empty text.
    virtual QString saveFileName(const QString &title, const QString &suggested,
                                 const QString &filter) = 0;
};

// The real boxes, modal, on QMessageBox and QInputDialog, with French button texts.
class MessageBoxDialogs : public Dialogs
{
public:
    explicit MessageBoxDialogs(QWidget *owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget *owner) { m_owner = owner; }

    void warning(const QString &text, const QString &title) override;
    void error(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title) override;
    bool questionDefaultYes(const QString &text, const QString &title) override;
    int choose(const QString &text, const QString &title, const QStringList &choices) override;
    QString input(const QString &prompt, const QString &title, const QString &defaultText) override;
    QString saveFileName(const QString &title, const QString &suggested,
                         const QString &filter) override;

private:
    QWidget *m_owner;
};

// Records every box it is asked to show and answers from queues; a question with
// no queued answer gets its default button, an input box or a file dialog with
// none is cancelled. A file dialog is recorded with its title as text, its filter
// as title and its suggested path as default text.
class ScriptedDialogs : public Dialogs
{
public:
    // A choice is recorded with its choices joined by "|" as its default text.
    enum class Kind { Warning, Error, Question, QuestionDefaultYes, Input, SaveFile, Choice };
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
    int choose(const QString &text, const QString &title, const QStringList &choices) override;
    QString input(const QString &prompt, const QString &title, const QString &defaultText) override;
    QString saveFileName(const QString &title, const QString &suggested,
                         const QString &filter) override;

    QList<Box> shown;
    // Answers of choices (an index; none queued: Escape, -1).
    QQueue<int> choiceAnswers;
    QQueue<bool> questionAnswers;
    QQueue<QString> inputAnswers;
    QQueue<QString> fileAnswers;
};

} // namespace quorv

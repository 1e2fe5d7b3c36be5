#pragma once

#include "store/result.h"

#include <QList>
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
    // Prompt, title and default answer with "OK" and "Annuler"; cancelling gives the empty text.
    virtual QString input(const QString &prompt, const QString &title,
                          const QString &defaultText) = 0;
    // A file dialog that asks where to save a file: title, suggested path and
    // name filter ("Documents PDF (*.pdf)"); cancelling gives the empty text.
    virtual QString saveFileName(const QString &title, const QString &suggested,
                                 const QString &filter) = 0;
    // A file dialog that asks for an existing file to open: title, folder and
    // name filter; cancelling gives the empty text.
    virtual QString openFileName(const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    // Information icon, one OK button: what a finished task did.
    virtual void information(const QString &text, const QString &title) = 0;
    // A question with one answer per option (the first the default) and "Annuler";
    // gives the index of the option chosen, or -1 when cancelled.
    virtual int choose(const QString &text, const QString &title, const QStringList &options) = 0;
};

// Whether a result holds its value; otherwise its failure is shown as an error
// under the command's title.
template <typename T>
bool succeeded(const Result<T> &result, Dialogs &dialogs, const QString &title)
{
    if (result.ok())
        return true;
    dialogs.error(result.message(), title);
    return false;
}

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
    QString input(const QString &prompt, const QString &title, const QString &defaultText) override;
    QString saveFileName(const QString &title, const QString &suggested,
                         const QString &filter) override;
    QString openFileName(const QString &title, const QString &folder,
                         const QString &filter) override;
    void information(const QString &text, const QString &title) override;
    int choose(const QString &text, const QString &title, const QStringList &options) override;

private:
    QWidget *m_owner;
};

} // namespace quorv

#pragma once

#include <QList>
#include <QString>

class QProgressDialog;
class QWidget;

namespace quorv
{

// The progress of a piece of work that may last: shown once it has lasted a
// second, with a button that stops it. Commands receive one: the application
// passes a DialogProgress, tests a scripted one.
class WorkProgress
{
public:
    virtual ~WorkProgress() = default;
    // The work begins: label says what it is, in French.
    virtual void begin(const QString &label) = 0;
    // done steps of total are behind; false when the user asked to stop.
    virtual bool advance(int done, int total) = 0;
    // The work is over, done or stopped.
    virtual void end() = 0;
};

// A French progress box over owner: its label, a bar and "Annuler".
class DialogProgress : public WorkProgress
{
public:
    explicit DialogProgress(QWidget *owner = nullptr);
    ~DialogProgress() override;
    void setOwner(QWidget *owner) { m_owner = owner; }

    void begin(const QString &label) override;
    bool advance(int done, int total) override;
    void end() override;

private:
    QWidget *m_owner;
    QProgressDialog *m_box = nullptr;
};

} // namespace quorv

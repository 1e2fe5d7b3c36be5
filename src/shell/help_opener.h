#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorv
{

// Opens the help page when F1 is released; windows receive one at construction.
// The program passes a BrowserHelpOpener (help_window.h), tests a ScriptedHelpOpener.
class HelpOpener
{
public:
    virtual ~HelpOpener() = default;
    virtual void open(QWidget *owner) = 0;
};

// Records the owner of every request.
class ScriptedHelpOpener : public HelpOpener
{
public:
    void open(QWidget *owner) override { owners.append(owner); }
    QList<QPointer<QWidget>> owners;
};

} // namespace quorv

#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorv
{

// Opens the help page when F1 is released; windows receive one at construction.
class HelpOpener
{
public:
    virtual ~HelpOpener() = default;
    virtual void open(QWidget *owner) = 0;
};

// Opens quorv.html beside the program, or where it was installed, in the
// desktop's viewer. The outcome is
// ignored: a missing page simply shows nothing.
class DesktopHelpOpener : public HelpOpener
{
public:
    void open(QWidget *owner) override;
    static QString helpPagePath();
};

} // namespace quorv

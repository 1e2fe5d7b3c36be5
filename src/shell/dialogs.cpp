#include "shell/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace quorv
{

namespace
{

void showOk(QWidget *owner, QMessageBox::Icon icon, const QString &text, const QString &title)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace

void MessageBoxDialogs::warning(const QString &text, const QString &title)
{
    showOk(m_owner, QMessageBox::Warning, text, title);
}

void MessageBoxDialogs::error(const QString &text, const QString &title)
{
    showOk(m_owner, QMessageBox::Critical, text, title);
}

namespace
{

bool askYesNo(QWidget *owner, const QString &text, const QString &title, bool yesIsDefault)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    box.setDefaultButton(yesIsDefault ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    // Only an explicit "Non" cancels; Escape is "Non" as well.
    return box.clickedButton() != no;
}

} // namespace

bool MessageBoxDialogs::question(const QString &text, const QString &title)
{
    return askYesNo(m_owner, text, title, false);
}

bool MessageBoxDialogs::questionDefaultYes(const QString &text, const QString &title)
{
    return askYesNo(m_owner, text, title, true);
}

int MessageBoxDialogs::choose(const QString &text, const QString &title,
                              const QStringList &choices)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, m_owner);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    // Escape closes the box without a choice.
    QPushButton *escape = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    box.setEscapeButton(escape);
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

QString MessageBoxDialogs::input(const QString &prompt, const QString &title,
                                 const QString &defaultText)
{
    QInputDialog box(m_owner);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    // The prompt holds names as typed: shown as they are, never as markup.
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box.setTextValue(defaultText);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annuler"));
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.textValue();
}

QString MessageBoxDialogs::saveFileName(const QString &title, const QString &suggested,
                                        const QString &filter)
{
    QFileDialog box(m_owner, title, suggested, filter);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    box.setLabelText(QFileDialog::Accept, QStringLiteral("Enregistrer"));
    box.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return QString();
    return box.selectedFiles().constFirst();
}

void ScriptedDialogs::warning(const QString &text, const QString &title)
{
    shown.append({Kind::Warning, text, title, QString()});
}

void ScriptedDialogs::error(const QString &text, const QString &title)
{
    shown.append({Kind::Error, text, title, QString()});
}

bool ScriptedDialogs::question(const QString &text, const QString &title)
{
    shown.append({Kind::Question, text, title, QString()});
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

bool ScriptedDialogs::questionDefaultYes(const QString &text, const QString &title)
{
    shown.append({Kind::QuestionDefaultYes, text, title, QString()});
    return questionAnswers.isEmpty() ? true : questionAnswers.dequeue();
}

int ScriptedDialogs::choose(const QString &text, const QString &title, const QStringList &choices)
{
    shown.append({Kind::Choice, text, title, choices.join(QLatin1Char('|'))});
    return choiceAnswers.isEmpty() ? -1 : choiceAnswers.dequeue();
}

QString ScriptedDialogs::input(const QString &prompt, const QString &title,
                               const QString &defaultText)
{
    shown.append({Kind::Input, prompt, title, defaultText});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QString ScriptedDialogs::saveFileName(const QString &title, const QString &suggested,
                                      const QString &filter)
{
    shown.append({Kind::SaveFile, title, filter, suggested});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

} // namespace quorv

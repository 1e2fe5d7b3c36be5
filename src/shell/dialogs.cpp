/*
 * Shows each of the program's boxes as a modal Qt dialog on the stack, owned by m_owner, and turns
 * the answer into a plain value: nothing, a bool, a string or an index. Message texts are set as
 * plain text, so names typed by the user never turn into markup. The OK-only boxes share showOk,
 * and the two yes/no questions share askYesNo, which differ only in the default button. Cancelling
 * an asking box gives an empty string or -1.
 */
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
    // NoButton starts the box bare, so only the buttons added below appear, with their fixed texts
    // instead of Qt's standard ones.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // OK is both the default and the escape button, so Return and Escape both end the box on OK.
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
    // When yesIsDefault is false, Return answers "Non", so pressing Enter without thinking does
    // not confirm.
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
    // A rejected dialog gives the empty string, the same value as an accepted empty answer.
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
    // An accepted dialog with no selection counts as a cancel; otherwise only the first selected
    // path is returned.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return QString();
    return box.selectedFiles().constFirst();
}

QString MessageBoxDialogs::openFileName(const QString &title, const QString &folder,
                                        const QString &filter)
{
    QFileDialog box(m_owner, title, folder, filter);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setLabelText(QFileDialog::Accept, QStringLiteral("Ouvrir"));
    box.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return QString();
    return box.selectedFiles().constFirst();
}

void MessageBoxDialogs::information(const QString &text, const QString &title)
{
    showOk(m_owner, QMessageBox::Information, text, title);
}

int MessageBoxDialogs::choose(const QString &text, const QString &title, const QStringList &options)
{
    // For example, three options give three buttons plus Annuler, while five options go to the
    // combo box below.
    if (options.size() > 4) {
        // A long list (the games of a catalogue) is a drop-down list.
        QInputDialog box(m_owner);
        box.setWindowTitle(title);
        box.setLabelText(text);
        box.setComboBoxItems(options);
        box.setComboBoxEditable(false);
        box.setOkButtonText(QStringLiteral("OK"));
        box.setCancelButtonText(QStringLiteral("Annuler"));
        if (box.exec() != QDialog::Accepted)
            return -1;
        // The answer is found by its text, so when option texts repeat, the index of the first
        // match is returned.
        return int(options.indexOf(box.textValue()));
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, m_owner);
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton *> buttons;
    for (const QString &option : options)
        buttons.append(box.addButton(option, QMessageBox::AcceptRole));
    QPushButton *cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    if (!buttons.isEmpty())
        box.setDefaultButton(buttons.front());
    box.setEscapeButton(cancel);
    box.exec();
    // Annuler and Escape click the cancel button, which is not in buttons, so indexOf gives -1; an
    // empty options list shows only Annuler and so always gives -1.
    return int(buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}

} // namespace quorv

/*
 * Implements Prompter with a QMessageBox. show translates the program's icon and button enums into
 * Qt's, runs the box modally without an owner window, and maps the pressed button back to a
 * MessageAnswer.
 */
#include "message_box_prompter.h"

#include <QMessageBox>

namespace zel {
namespace {

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    }
    // Reached only for a value outside the enumerators; such a box shows no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // A value outside the enumerators falls back to a lone Ok button.
    return QMessageBox::Ok;
}

MessageAnswer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    // QMessageBox::Ok, and any code not listed above, map to Ok.
    default:
        return MessageAnswer::Ok;
    }
}

} // namespace

MessageAnswer MessageBoxPrompter::show(const Message &message)
{
    QMessageBox box(iconOf(message.icon), QString::fromStdString(message.title),
                    QString::fromStdString(message.text), buttonsOf(message.buttons));
    // Plain text, so a message containing '<' is shown as written rather than parsed as rich text.
    box.setTextFormat(Qt::PlainText);
    return answerOf(box.exec());
}

} // namespace zel

/*
 * Shows a modal message box, or hands its content to the installed recorder instead, in which case
 * no window opens.
 */
#include "platform/message_box.h"

#include "platform/application.h"

#include <utility>

namespace {
MessageBoxRecorder &recorder()
{
    static MessageBoxRecorder installed;
    return installed;
}
} // namespace

void ShowMessageBox(const MessageBoxContent &content)
{
    if (recorder()) {
        recorder()(content);
        return;
    }
    QMessageBox box(content.icon, content.caption, content.text, QMessageBox::Ok, content.owner);
    box.exec();
}

void ShowMessage(const QString &text)
{
    ShowMessageBox({QMessageBox::NoIcon, Application->Title(), text, nullptr});
}

MessageBoxRecorder SetMessageBoxRecorder(MessageBoxRecorder next)
{
    // The earlier recorder goes back to the caller, who can restore it later; an empty one brings
    // the boxes back.
    return std::exchange(recorder(), std::move(next));
}

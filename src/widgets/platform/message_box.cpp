// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/message_box.h"

#include "widgets/platform/application.h"
#include "widgets/platform/modal_dialog.h"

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
    // Texts of boxes can come from outside (a server's message): never let Qt take them for
    // rich text, which would render markup, load the images it names and show live links.
    box.setTextFormat(Qt::PlainText);
    ExecOnScreen(box);
}

void ShowMessage(const QString &text)
{
    ShowMessageBox({QMessageBox::NoIcon, Application->Title(), text, nullptr});
}

MessageBoxRecorder SetMessageBoxRecorder(MessageBoxRecorder next)
{
    return std::exchange(recorder(), std::move(next));
}

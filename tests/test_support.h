// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// What the tests of the windows use besides the core's: message boxes and dialogs recorded,
// and a main that runs under the program's own application object.

#include "core_test_support.h"
#include "widgets/platform/application.h"
#include "widgets/platform/message_box.h"
#include "widgets/platform/modal_dialog.h"

#include <QDialog>

#include <QList>
#include <QTemporaryDir>
#include <QTest>

/// Records, for its lifetime, every message box the program would show instead of blocking.
class RecordedMessageBoxes
{
public:
    RecordedMessageBoxes()
    {
        previous_ = SetMessageBoxRecorder([this](const MessageBoxContent &box) { boxes.append(box); });
    }
    ~RecordedMessageBoxes() { SetMessageBoxRecorder(std::move(previous_)); }
    RecordedMessageBoxes(const RecordedMessageBoxes &) = delete;
    RecordedMessageBoxes &operator=(const RecordedMessageBoxes &) = delete;

    /// The texts of the boxes recorded so far, in order.
    QStringList texts() const
    {
        QStringList result;
        for (const MessageBoxContent &box : boxes)
            result.append(box.text);
        return result;
    }

    QList<MessageBoxContent> boxes;

private:
    MessageBoxRecorder previous_;
};

/// A QTest main that runs the test object under the program's own application object. No
/// message box or dialog ever waits for a person: a box that no test records is logged as a
/// warning, and so is a dialog that no test works, which is then cancelled. The user's own
/// settings are never read: the settings folder is a new empty one.
#define VELMORA2_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        const QTemporaryDir settingsFolder;                                                                            \
        UseSettingsFolder(settingsFolder.path());                                                                      \
        SetMessageBoxRecorder(                                                                                         \
            [](const MessageBoxContent &box) { qWarning("message box nobody expected: %s", qPrintable(box.text)); });  \
        SetDialogDriver([](QDialog &dialog) {                                                                          \
            qWarning("dialog nobody expected: %s", qPrintable(dialog.windowTitle()));                                  \
            return int(QDialog::Rejected);                                                                             \
        });                                                                                                            \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

#pragma once

#include "platform/application.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"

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

/// Makes `folder` the user's configuration folder, where the program finds its settings file.
inline void UseSettingsFolder(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
}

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

#include "platform/exception.h"
#include "platform/xml_document.h"

#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

/// What a read gives: its value, or the message of the Exception it raises.
inline QString resultOf(const std::function<QString()> &read)
{
    try {
        return read();
    } catch (const Exception &e) {
        return e.Message();
    }
}

/// The path of a fixture in the tests' data folder.
inline QString testData(const QString &name)
{
    return QStringLiteral(VELMORA2_TEST_DATA "/") + name;
}

/// Loads `xml` into `document` through a file, as a downloaded answer is loaded.
inline void loadText(TXMLDocument &document, const QByteArray &xml)
{
    QTemporaryFile file;
    if (!file.open())
        throw std::runtime_error("cannot create a temporary file");
    file.write(xml);
    file.close();
    document.LoadFromFile(file.fileName());
}

/// Writes `content` into a new file at `path`, making its folder when needed; ends the test
/// program when it cannot.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

/// The permission bits of a file or folder, as ls shows them (0644); -1 when it does not exist.
inline int fileMode(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

/// The whole text of a file.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

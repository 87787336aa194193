// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QApplication>
#include <QFont>
#include <QString>

#include <memory>
#include <vector>

class Exception;
class TForm;

/// The application object: the title, the windows it owns, the event loop, and the error box
/// for exceptions that end an event handler. There is one, reachable as `Application`.
/// Exceptions stop in the program's own code, never in Qt's: a button runs its click handler
/// inside its own try and hands what it throws to HandleException, the one place where an
/// exception becomes a box; the entry point does the same for start-up, and a failed start
/// ends the program with a status other than 0. The program's other handlers (painting,
/// closing, timers) throw nothing: an exception escaping one is a programming error. Qt's GUI
/// libraries are built without unwind tables, so it may end the program at once
/// (std::terminate); one that reaches the entry point is logged in the category "velmora2"
/// and ends the program with status 70, without touching a widget.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    /// Takes Qt's own command-line options from argc/argv and reads nothing else of them. A
    /// write beyond the process's file size limit then fails (EFBIG) instead of ending it.
    /// Without a display to show windows on, prints "no display: run Velmora 2 in a desktop
    /// session" and ends the process with status 1, where Qt would abort.
    TApplication(int &argc, char **argv);
    /// Destroys the owned windows, the last created first.
    ~TApplication() override;

    /// The caption of error boxes; until set, the executable's name cut before its first ".",
    /// every character after the first in lower case.
    QString Title() const { return title_; }
    void SetTitle(const QString &title) { title_ = title; }

    /// Creates a hidden window of class T, owned by the application, and stores it in
    /// `reference`. The first window created this way becomes the main window.
    template<class T>
    void CreateForm(T *&reference)
    {
        const WindowFontWhileBuilding building;
        auto form = std::make_unique<T>();
        reference = form.get();
        Adopt(std::move(form));
    }

    /// The title derived from an executable's path: its file name cut before the first ".",
    /// every character after the first in lower case.
    static QString TitleFromExecutable(const QString &path);

    /// The first window created through CreateForm, or null before there is one.
    TForm *MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    /// Shows the main window and runs the event loop until the main window is closed.
    void Run();

    /// Shows `e` in the error box: its message with a full stop added when the message is not
    /// empty and its last character sorts after ".", the title as caption, the stop icon.
    void ShowException(const Exception &e);

    /// To be called inside a catch block: drops an EAbort, shows any other Exception, says
    /// "Out of memory" for std::bad_alloc, and shows an empty box for anything else thrown
    /// that is not of the Exception family.
    void HandleException() noexcept;

private:
    /// While a window is built, the application's font is the windows' font: Qt's line edit
    /// lays its (empty) text out in the application's font before it takes its widget's, which
    /// would load the system's font at start only to leave it unused. The system's font is the
    /// application's again once the window is built, for message boxes, menus and tool tips;
    /// Qt keeps it from then on as the program's choice, so a change of the desktop's font
    /// reaches those at the program's next start.
    class WindowFontWhileBuilding
    {
    public:
        WindowFontWhileBuilding();
        ~WindowFontWhileBuilding();
        WindowFontWhileBuilding(const WindowFontWhileBuilding &) = delete;
        WindowFontWhileBuilding &operator=(const WindowFontWhileBuilding &) = delete;

    private:
        QFont previous_;
    };

    void Adopt(std::unique_ptr<TForm> form);

    QString title_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

/// The one application object, set while it exists.
extern TApplication *Application;

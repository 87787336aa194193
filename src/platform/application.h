#pragma once

#include <QApplication>
#include <QString>

#include <memory>
#include <vector>

class Exception;
class TForm;

/// The application object: the title, the windows it owns, the event loop, and the error box
/// for exceptions that escape event handlers. There is one, reachable as `Application`.
/// Exceptions stop before they reach Qt: a button's click handler hands them to
/// HandleException, notify() catches what escapes any other handler, and the entry point what
/// escapes start-up.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    /// Takes Qt's own command-line options from argc/argv and reads nothing else of them.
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

    /// To be called inside a catch block: drops an EAbort, shows any other Exception, and
    /// shows an empty box for anything thrown that is not of the Exception family.
    void HandleException() noexcept;

    /// Dispatches the event as QApplication does; an exception escaping a handler of ours is
    /// handled here, so it never travels on through Qt's event loop.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void Adopt(std::unique_ptr<TForm> form);

    QString title_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

/// The one application object, set while it exists.
extern TApplication *Application;

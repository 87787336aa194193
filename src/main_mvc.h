#pragma once

#include "platform/form.h"
#include "ui_TForm1.h"

/// The main window, where the user types a place and asks for its forecast, and the home of
/// the forecast controller: the button's click handler and the routines it uses.
class TForm1 : public TForm, public Ui::TForm1
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *Owner = nullptr);

public slots:
    /// The forecast controller, run by a click on btnGetWeatherData.
    void btnGetWeatherDataClick(QObject *Sender);
};

/// The one main window, created first at start-up.
extern TForm1 *Form1;

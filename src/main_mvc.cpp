#include "main_mvc.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *Owner) : TForm(Owner)
{
    setupUi(this);
    Loaded();
}

void TForm1::btnGetWeatherDataClick(QObject *)
{
}

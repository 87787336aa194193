// Velmora 2: a three-day weather forecast for a place the user types.

#include "main_mvc.h"
#include "notify_window.h"
#include "platform/application.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    try {
        Application->SetTitle(QStringLiteral("Velmora 2"));
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->Run();
    } catch (...) {
        Application->HandleException();
    }
    return 0;
}

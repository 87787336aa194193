#include "key_dialog.h"

#include "forecast_service.h"
#include "platform/modal_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TKeyDialog::TKeyDialog(QWidget *Owner)
    : QDialog(Owner), lblExplanation(new QLabel(this)), edtKey(new QLineEdit(this)), lblProblem(new QLabel(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      btnWithoutKey(buttons->addButton(QStringLiteral("Zonder sleutel"), QDialogButtonBox::ActionRole))
{
    setWindowTitle(QStringLiteral("Sleutel voor de weerdienst"));
    lblExplanation->setTextFormat(Qt::PlainText);
    lblExplanation->setWordWrap(true);
    lblExplanation->setText(
        QStringLiteral(
            "Velmora 2 haalt het weerbericht op bij de weerdienst OpenWeatherMap. Daarvoor is een sleutel "
            "(API key) nodig: 32 tekens, de cijfers 0-9 en de letters a-f.\n\n"
            "Een gratis sleutel werkt. Maak een account aan op openweathermap.org en kopieer de sleutel van de "
            "pagina \u201cAPI keys\u201d. Een nieuwe sleutel kan tot twee uur nodig hebben voordat hij werkt.\n\n"
            "Zonder sleutel komt het weerbericht van Open-Meteo (open-meteo.com), gratis voor niet-commercieel "
            "gebruik.\n\n"
            "De sleutel wordt bewaard in %1 en nergens getoond.")
            .arg(ForecastSettings::FileName()));
    edtKey->setEchoMode(QLineEdit::Password);
    edtKey->setAccessibleName(QStringLiteral("Sleutel"));
    lblProblem->setTextFormat(Qt::PlainText);
    lblProblem->setWordWrap(true);
    lblProblem->hide();
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TKeyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TKeyDialog::reject);
    connect(btnWithoutKey, &QPushButton::clicked, this, [this] { done(WithoutKey); });

    auto *field = new QFormLayout;
    field->addRow(QStringLiteral("Sleutel:"), edtKey);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblExplanation);
    layout->addLayout(field);
    layout->addWidget(lblProblem);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

QString TKeyDialog::Key() const
{
    QString key = edtKey->text().trimmed();
    for (QChar &c : key) {
        if (c >= u'A' && c <= u'F')
            c = c.toLower();
    }
    return key;
}

void TKeyDialog::accept()
{
    if (IsUsableKey(Key())) {
        QDialog::accept();
        return;
    }
    lblProblem->setText(QStringLiteral("Dit is geen bruikbare sleutel. Een sleutel heeft precies 32 tekens: "
                                       "de cijfers 0-9 en de letters a-f."));
    lblProblem->show();
    edtKey->selectAll();
    edtKey->setFocus();
}

std::optional<TKeyDialog::Answer> TKeyDialog::Ask(QWidget *Owner)
{
    TKeyDialog dialog(Owner);
    switch (ExecModal(dialog)) {
    case QDialog::Accepted:
        return Answer {false, dialog.Key()};
    case WithoutKey:
        return Answer {true, {}};
    default:
        return std::nullopt;
    }
}

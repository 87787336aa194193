#include "key_dialog.h"

#include "forecast_service.h"
#include "platform/modal_dialog.h"
#include "platform/password_edit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TKeyDialog::TKeyDialog(QWidget *Owner, const QString &problem)
    : QDialog(Owner), lblExplanation(new QLabel(this)), edtKey(new TPasswordEdit(this)), lblProblem(new QLabel(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      btnWithoutKey(buttons->addButton(QStringLiteral("Zonder sleutel"), QDialogButtonBox::ActionRole))
{
    setWindowTitle(QStringLiteral("Sleutel voor de weerdienst"));
    lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    edtKey->setObjectName(QStringLiteral("edtKey"));
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    buttons->setObjectName(QStringLiteral("buttons"));
    btnWithoutKey->setObjectName(QStringLiteral("btnWithoutKey"));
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
    edtKey->setAccessibleName(QStringLiteral("Sleutel"));
    lblProblem->setTextFormat(Qt::PlainText);
    lblProblem->setWordWrap(true);
    lblProblem->setProperty("accessibleNotification", true);
    lblProblem->hide();
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TKeyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TKeyDialog::reject);
    connect(btnWithoutKey, &QPushButton::clicked, this, [this] { done(WithoutKey); });

    auto *field = new QFormLayout;
    // The field's label shows a colon, which a screen reader would read out as a word.
    auto *keyLabel = new QLabel(QStringLiteral("Sleutel:"), this);
    keyLabel->setAccessibleName(QStringLiteral("Sleutel"));
    keyLabel->setBuddy(edtKey);
    field->addRow(keyLabel, edtKey);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblExplanation);
    layout->addLayout(field);
    layout->addWidget(lblProblem);
    layout->addWidget(buttons);
    // Never smaller than all of its text needs, also when a problem line appears.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    setMinimumWidth(420);
    if (!problem.isEmpty())
        ShowProblem(problem);
}

void TKeyDialog::ShowProblem(const QString &problem)
{
    lblProblem->setText(problem);
    lblProblem->setAccessibleName(problem);
    // Also the key field's description, which a screen reader says with the focused field:
    // so the problem the dialog opens with is heard with the field.
    edtKey->setAccessibleDescription(problem);
    // Shown anew for each problem: a screen reader speaks a notification when it shows.
    lblProblem->hide();
    lblProblem->show();
    layout()->activate();
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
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
    ShowProblem(QStringLiteral("Dit is geen bruikbare sleutel. Een sleutel heeft precies 32 tekens: "
                               "de cijfers 0-9 en de letters a-f."));
    edtKey->selectAll();
    edtKey->setFocus();
}

QString TKeyDialog::UnusableKeyProblem(const QString &fileName)
{
    return QStringLiteral("De sleutel in %1 is geen bruikbare sleutel. Een sleutel heeft precies 32 tekens: de "
                          "cijfers 0-9 en de letters a-f.")
        .arg(fileName);
}

QString TKeyDialog::RefusedKeyProblem()
{
    return QStringLiteral("De weerdienst heeft de bewaarde sleutel geweigerd: hij is niet geldig, of nog niet actief. "
                          "Geef een nieuwe sleutel, of kies Annuleren om het met de bewaarde sleutel nog eens te "
                          "proberen.");
}

std::optional<TKeyDialog::Answer> TKeyDialog::Ask(QWidget *Owner, const QString &problem)
{
    TKeyDialog dialog(Owner, problem);
    switch (ExecModal(dialog)) {
    case QDialog::Accepted:
        return Answer {false, dialog.Key()};
    case WithoutKey:
        return Answer {true, {}};
    default:
        return std::nullopt;
    }
}

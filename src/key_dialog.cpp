// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "key_dialog.h"

#include "core/forecast_service.h"
#include "widgets/platform/accessibility.h"
#include "widgets/platform/modal_dialog.h"
#include "widgets/platform/password_edit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The rule a key follows, as a screen reader says it: in a sentence, without a colon or dashes.
const QString spokenRule
    = QStringLiteral("Een sleutel heeft precies 32 tekens, de cijfers 0 tot 9 en de letters a tot f.");
} // namespace

TKeyDialog::TKeyDialog(QWidget *Owner, const Problem &problem)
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
    // What a screen reader says of it: the same, shorter (a refused key says itself that a new
    // key may not be active yet), without parentheses, quotes and the settings file's path,
    // which it would spell out symbol by symbol.
    lblExplanation->setAccessibleName(
        QStringLiteral("Velmora 2 haalt het weerbericht bij OpenWeatherMap, met een sleutel van 32 tekens. Een "
                       "gratis sleutel werkt. Maak een account op openweathermap.org en kopieer de sleutel van de "
                       "pagina API keys. Zonder sleutel komt het weerbericht van Open Meteo, gratis voor niet "
                       "commercieel gebruik. De sleutel wordt bewaard in uw instellingenbestand en nergens getoond."));
    edtKey->setAccessibleName(QStringLiteral("Sleutel"));
    // Always there, empty until something is wrong, so that a screen reader's review finds it
    // the moment it says something; read with the key field, whose description it is.
    lblProblem->setTextFormat(Qt::PlainText);
    lblProblem->setWordWrap(true);
    lblProblem->setProperty("describes", QVariant::fromValue<QWidget *>(edtKey));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TKeyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TKeyDialog::reject);
    connect(btnWithoutKey, &QPushButton::clicked, this, [this] { done(WithoutKey); });
    // What was wrong with a typed key is no longer true of the next one.
    connect(edtKey, &QLineEdit::textEdited, this, [this] {
        if (problemOfTypedKey)
            ShowProblem({});
    });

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
    // Opened with a problem, a screen reader says it with the key field, as its description
    // (the line describes the field; see InstallAccessibility).
    if (!problem.shown.isEmpty())
        ShowProblem(problem);
}

bool TKeyDialog::ShowProblem(const Problem &problem)
{
    const bool changed = lblProblem->accessibleName() != problem.spoken;
    lblProblem->setText(problem.shown);
    lblProblem->setAccessibleName(problem.spoken);
    problemOfTypedKey = false;
    layout()->activate();
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    // The field's description is the line: a screen reader that keeps what it read of the field
    // learns of the change (and speaks it, the field having the focus).
    return changed && AccessibleDescriptionChanged(edtKey);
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
    const Problem wrong {QStringLiteral("Dit is geen bruikbare sleutel. Een sleutel heeft precies 32 tekens: de "
                                        "cijfers 0-9 en de letters a-f."),
                         QStringLiteral("Dit is geen bruikbare sleutel. ") + spokenRule};
    // Said at once and alone: by the change of the focused field's description where a screen
    // reader is told of it, else (also for the same reason again) announced.
    if (!ShowProblem(wrong))
        AnnounceToScreenReader(this, wrong.spoken);
    problemOfTypedKey = true;
    // The key stays unselected: a screen reader's "where am I" spells a selected mask, bullet by
    // bullet, before the field's description, which says what is wrong.
    edtKey->deselect();
    edtKey->setFocus();
}

TKeyDialog::Problem TKeyDialog::UnusableKeyProblem(const QString &fileName)
{
    return {QStringLiteral("De sleutel in %1 is geen bruikbare sleutel. Een sleutel heeft precies 32 tekens: de "
                           "cijfers 0-9 en de letters a-f.")
                .arg(fileName),
            QStringLiteral("De sleutel in uw instellingenbestand is geen bruikbare sleutel. ") + spokenRule};
}

TKeyDialog::Problem TKeyDialog::RefusedKeyProblem()
{
    const QString retry = QStringLiteral(
        "Geef een nieuwe sleutel, of kies Annuleren om het met de bewaarde sleutel nog eens te proberen.");
    return {
        QStringLiteral("De weerdienst heeft de bewaarde sleutel geweigerd: hij is niet geldig, of nog niet actief. ")
            + retry,
        QStringLiteral("De weerdienst heeft de bewaarde sleutel geweigerd, want hij is niet geldig of nog niet "
                       "actief. ")
            + retry};
}

std::optional<TKeyDialog::Answer> TKeyDialog::Ask(QWidget *Owner, const Problem &problem)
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

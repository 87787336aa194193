// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "place_dialog.h"

#include "widgets/platform/modal_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A text as one line of a list: control characters (line ends among them) as blanks.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text;
}

// The rows shown at once; more scroll.
constexpr int visibleRows = 10;
} // namespace

TPlaceDialog::TPlaceDialog(QWidget *Owner, const QString &typed, const QStringList &rows)
    : QDialog(Owner), lblQuestion(new QLabel(this)), lstPlaces(new QListWidget(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Kies een plaats"));
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    lstPlaces->setObjectName(QStringLiteral("lstPlaces"));
    buttons->setObjectName(QStringLiteral("buttons"));
    const QString name = oneLine(typed);
    lblQuestion->setTextFormat(Qt::PlainText);
    lblQuestion->setWordWrap(true);
    lblQuestion->setText(QStringLiteral("Er zijn meer plaatsen met de naam \"%1\". Welke bedoelt u?").arg(name));
    lblQuestion->setBuddy(lstPlaces);
    // The question is the list's name, said with it, without the quotes a screen reader would
    // read out.
    lstPlaces->setAccessibleName(QStringLiteral("Er zijn meer plaatsen met de naam %1. Welke bedoelt u?").arg(name));
    // A screen reader hears a row as a sentence with its place in the list ("…, 1 van 3").
    for (const QString &row : rows) {
        auto *item = new QListWidgetItem(oneLine(row), lstPlaces);
        item->setData(Qt::AccessibleTextRole,
                      QStringLiteral("%1, %2 van %3").arg(item->text()).arg(lstPlaces->count()).arg(rows.size()));
    }
    lstPlaces->setTextElideMode(Qt::ElideRight);
    lstPlaces->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstPlaces->setUniformItemSizes(true);
    lstPlaces->setCurrentRow(0);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TPlaceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPlaceDialog::reject);
    connect(lstPlaces, &QListWidget::itemActivated, this, &TPlaceDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion);
    layout->addWidget(lstPlaces);
    layout->addWidget(buttons);
    // As high as its rows, up to visibleRows; as wide as the longest row, within the screen.
    const int rowHeight = std::max(lstPlaces->sizeHintForRow(0), fontMetrics().height());
    const int frame = 2 * lstPlaces->frameWidth();
    lstPlaces->setMinimumHeight(rowHeight * std::min<int>(int(rows.size()), visibleRows) + frame);
    const QRect screen = (Owner ? Owner->screen() : this->screen())->availableGeometry();
    const int widest = lstPlaces->sizeHintForColumn(0) + frame + lstPlaces->verticalScrollBar()->sizeHint().width();
    lstPlaces->setMinimumWidth(std::min(std::max(widest, 320), screen.width() * 3 / 4));
    setMaximumSize(screen.size());
    lstPlaces->setFocus();
}

int TPlaceDialog::Chosen() const
{
    return lstPlaces->currentRow();
}

std::optional<int> TPlaceDialog::Ask(QWidget *Owner, const QString &typed, const QStringList &rows)
{
    TPlaceDialog dialog(Owner, typed, rows);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.Chosen() < 0)
        return std::nullopt;
    return dialog.Chosen();
}

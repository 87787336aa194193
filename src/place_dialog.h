// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QListWidget;

/// Asks which of several places of one name is meant, in Dutch like the windows: the question,
/// a list of the places (a row each, the first selected, the list focused), OK and Annuleren
/// (also Escape). Enter or a double click takes the selected row. A screen reader hears the
/// dialog, the question as the list's name, and the selected row with its place in the list
/// ("Paris, Texas, Verenigde Staten, 2 van 3").
/// A row too long for the screen is cut short with "…"; more than ten rows scroll.
class TPlaceDialog : public QDialog
{
    Q_OBJECT

public:
    /// A dialog owned by `Owner` for the place typed as `typed`, of which `rows` are the places
    /// (outside text, as it may be shown).
    TPlaceDialog(QWidget *Owner, const QString &typed, const QStringList &rows);

    /// The row selected.
    int Chosen() const;

    /// The row chosen in a dialog owned by `Owner`; nothing when the user cancels.
    static std::optional<int> Ask(QWidget *Owner, const QString &typed, const QStringList &rows);

private:
    // Named as the object names they carry, by which tests find them.
    QLabel *lblQuestion;
    QListWidget *lstPlaces;
    QDialogButtonBox *buttons;
};

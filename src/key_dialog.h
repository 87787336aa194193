// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

/// Asks for the forecast service's key when the settings hold no usable one: what the key is
/// and where to get one, and that without a key the forecast comes from Open-Meteo, in Dutch
/// like the windows; a field that does not show what is typed; OK, "Zonder sleutel" and
/// Annuleren (also Escape). OK closes the dialog only for a usable key, and otherwise says what
/// is wrong, without repeating what was typed. What is wrong shows in a line below the field,
/// and the dialog grows to show all of its text; what was wrong with a typed key goes when it is
/// edited. A screen reader hears each thing once, in sentences without colons and without the
/// settings file's path: opened, the dialog, its explanation, then the field with what is wrong
/// as its description; after a wrong key, what is wrong at once and alone. Of what is typed it
/// learns the length, never a character.
class TKeyDialog : public QDialog
{
    Q_OBJECT

public:
    /// The dialog's result when "Zonder sleutel" was pressed.
    static constexpr int WithoutKey = 2;

    /// What the user chose: a usable key, or to go on without one.
    struct Answer
    {
        bool withoutKey = false;
        QString key; ///< the key, when one was given
    };

    /// What is wrong with a key: as the dialog shows it, and as a screen reader says it.
    struct Problem
    {
        QString shown;
        QString spoken;
    };

    /// A dialog owned by `Owner`; `problem`, when not empty, is shown from the start.
    explicit TKeyDialog(QWidget *Owner, const Problem &problem = {});

    /// The key as typed or pasted: blanks around it dropped, A-F taken as a-f.
    QString Key() const;
    /// Closes the dialog when the key is usable; else shows what is wrong and stays open.
    void accept() override;

    /// The problem line for a settings file `fileName` whose key is not a usable key; it does
    /// not repeat the key.
    static Problem UnusableKeyProblem(const QString &fileName);
    /// The problem line for a stored key that the service refused.
    static Problem RefusedKeyProblem();

    /// Asks for the key in a dialog owned by `Owner` that shows `problem` (what is wrong with
    /// the key the settings hold), when there is one; nothing when the user cancels.
    static std::optional<Answer> Ask(QWidget *Owner, const Problem &problem = {});

private:
    /// Shows `problem` below the field (none when empty); whether a screen reader was told of
    /// the change as the field's description (and so speaks it).
    bool ShowProblem(const Problem &problem);

    // Named as the object names they carry, by which tests find them.
    QLabel *lblExplanation;
    QLineEdit *edtKey;
    QLabel *lblProblem;
    QDialogButtonBox *buttons;
    QPushButton *btnWithoutKey;
    // Whether the line says what is wrong with the key as typed, rather than with the stored one.
    bool problemOfTypedKey = false;
};

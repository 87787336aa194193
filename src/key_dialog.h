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
/// is wrong, without repeating what was typed.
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

    explicit TKeyDialog(QWidget *Owner);

    /// The key as typed or pasted: blanks around it dropped, A-F taken as a-f.
    QString Key() const;
    /// Closes the dialog when the key is usable; else shows what is wrong and stays open.
    void accept() override;

    /// Asks for the key in a dialog owned by `Owner`; nothing when the user cancels.
    static std::optional<Answer> Ask(QWidget *Owner);

    QLabel *lblExplanation;
    QLineEdit *edtKey;
    QLabel *lblProblem;
    QDialogButtonBox *buttons;
    QPushButton *btnWithoutKey;
};

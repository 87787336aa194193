// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QLabel>

/// Static text on one line that sizes itself to its text, growing to the right from its left
/// edge. "&" marks the next character as an accelerator, drawn underlined; "&&" draws one "&".
class TLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    /// Shows `caption` and takes its size.
    void SetCaption(const QString &caption);
    /// Takes the size of the current text.
    void AdjustSize();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
};

// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QLabel>

/// A line of text that is a link: drawn as the style draws links, opened in the user's browser
/// by a click or, when focused, by Enter; its address is its tool tip. A screen reader meets a
/// link named by its accessible name, else its caption, which it can press.
class TLinkLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString url READ Url WRITE SetUrl)

public:
    explicit TLinkLabel(QWidget *parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    QString Url() const { return url_; }
    void SetUrl(const QString &url);
    /// Opens the address in the user's browser, as a click on the link does.
    void Open() const;

protected:
    bool event(QEvent *event) override;

private:
    void Relink();
    void Link();

    QString caption_;
    QString url_;
    bool linked_ = true;
};

// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/link_label.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QUrl>

TLinkLabel::TLinkLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setOpenExternalLinks(true);
}

void TLinkLabel::SetCaption(const QString &caption)
{
    caption_ = caption;
    Relink();
}

void TLinkLabel::SetUrl(const QString &url)
{
    url_ = url;
    Relink();
}

// Laying out a link (a rich-text document) costs more than all other labels of a window
// together, and a window description sets the caption and the address of a link that is
// often hidden: a link that is not on the screen is laid out when it is shown.
void TLinkLabel::Relink()
{
    setToolTip(url_);
    linked_ = false;
    if (isVisible())
        Link();
}

void TLinkLabel::Link()
{
    setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url_.toHtmlEscaped(), caption_.toHtmlEscaped()));
    adjustSize();
    linked_ = true;
}

bool TLinkLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !linked_)
        Link();
    // Enter opens the link as soon as the label has the focus: Qt's label would first need a
    // second Tab to select the link inside it, though a screen reader has said "link" already.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Open();
            return true;
        }
    }
    return QLabel::event(event);
}

void TLinkLabel::Open() const
{
    QDesktopServices::openUrl(QUrl(url_));
}

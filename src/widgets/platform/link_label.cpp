#include "widgets/platform/link_label.h"

#include <QDesktopServices>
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

void TLinkLabel::Relink()
{
    setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url_.toHtmlEscaped(), caption_.toHtmlEscaped()));
    setToolTip(url_);
    adjustSize();
}

void TLinkLabel::Open() const
{
    QDesktopServices::openUrl(QUrl(url_));
}

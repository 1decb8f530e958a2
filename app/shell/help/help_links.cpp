/*
 * Turns the build's address constants into strings and hands a chosen address to the desktop.
 */
#include "help_links.h"

#include "build_facts.h"

#include <QDesktopServices>
#include <QUrl>

namespace qrw {

namespace helpLinks {

QString documentation()
{
    return QString::fromUtf8(build_facts::documentationUrl);
}

QString forum()
{
    return QString::fromUtf8(build_facts::forumUrl);
}

QString productPage()
{
    return QString::fromUtf8(build_facts::productPageUrl);
}

QString ndiWebSite()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromUtf8(build_facts::ndiHost), QUrl::StrictMode);
    // A URL with an empty host can still count as valid, so the host is checked separately.
    if (!url.isValid() || url.host().isEmpty()) {
        return {};
    }
    return url.toString();
}

} // namespace helpLinks

bool openHelpLink(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // Text without a scheme, such as "docs/page", can parse as a valid relative URL, so it is
    // refused here.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace qrw

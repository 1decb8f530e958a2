#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <vector>

namespace qrw::test {

// Takes the web addresses the application hands to the browser while it
// lives, so no test opens one. List this header in the test's sources: it
// needs the meta-object compiler.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    LinkCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~LinkCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    const std::vector<QUrl>& opened() const { return m_opened; }

public slots:
    void open(const QUrl& url) { m_opened.push_back(url); }

private:
    std::vector<QUrl> m_opened;
};

} // namespace qrw::test

/*
 * Shows the build's version and, beside it, a link that appears only while an update is known. The
 * constructor reads the update state once and then watches it, and both paths go through rebuild,
 * which sets the link's text and visibility together. Mouse events on the version text fall
 * through towards the title bar, while the link accepts its own and opens the product page on
 * release.
 */
#include "version_line.h"

#include "app_style.h"
#include "build_facts.h"
#include "help_links.h"
#include "update_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace qrw {

namespace {

constexpr double kVersionOpacity = 0.2;
constexpr int kSidePadding = 8;
const QColor updateColor{0x15, 0x65, 0xE6};

// A text that opens the product page when clicked. It takes the press, so
// the title bar does not start moving the window.
class UpdateLink : public QLabel {
public:
    explicit UpdateLink(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        const TextStyle style =
            baseTextStyle().withSize(VersionLine::textSize).withWeight(QFont::Bold).withColor(updateColor);
        setFont(style.font());
        // The style sheet carries the text style as well as the font, because the application's
        // sheet would override a font set on the widget alone.
        setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.css()));
        // A long text from the server is cut, never widens the window.
        setMinimumWidth(1);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // An ignored double click would travel up to the title bar, which would maximise or restore
    // the window.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        // Releasing outside the label cancels the click, as with a button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            openHelpLink(helpLinks::productPage());
        }
    }
};

} // namespace

VersionLine::VersionLine(UpdateState* updates, QWidget* parent)
    : QWidget(parent), m_version(new QLabel(this)), m_update(new UpdateLink(this))
{
    m_version->setTextFormat(Qt::PlainText);
    m_version->setText(QStringLiteral("Version: ") + QString::fromUtf8(build_facts::appVersion));
    m_version->setAttribute(Qt::WA_TransparentForMouseEvents);
    const TextStyle style = baseTextStyle().withSize(textSize).withColor(withOpacity(Qt::white, kVersionOpacity));
    m_version->setFont(style.font());
    m_version->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.css()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->setSpacing(kSidePadding);
    // The stretch takes the spare width, so both texts stay at the right.
    row->addStretch(1);
    row->addWidget(m_version);
    row->addWidget(m_update);
    // Hidden explicitly, so that showing the parent does not show an empty link when there is no
    // update state to follow.
    m_update->hide();
    if (updates) {
        rebuild(updates->read());
        m_watch = updates->watch([this](const UpdateInfo& info) { rebuild(info); });
    }
}

void VersionLine::rebuild(const UpdateInfo& info)
{
    // Both are needed: the flag alone gives no version to name, and the value is dereferenced only
    // when it is present.
    const bool show = info.hasUpdate && info.latestVersion;
    m_update->setText(show ? QStringLiteral("Update Available! - ") + QString::fromStdString(*info.latestVersion)
                           : QString());
    m_update->setVisible(show);
}

QString VersionLine::versionText() const
{
    return m_version->text();
}

QString VersionLine::updateText() const
{
    // isVisibleTo ignores whether the window itself is on screen, so the answer is right even
    // before the bar is first shown.
    return m_update->isVisibleTo(this) ? m_update->text() : QString();
}

QWidget& VersionLine::updateLink()
{
    return *m_update;
}

} // namespace qrw

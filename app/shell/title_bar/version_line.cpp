#include "version_line.h"

#include "app_style.h"
#include "build_facts.h"

namespace qrw {

namespace {
constexpr int versionTextSize = 14;
constexpr double versionOpacity = 0.2;
} // namespace

VersionLine::VersionLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(QStringLiteral("Version: ") + QString::fromUtf8(build_facts::appVersion));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const TextStyle style = baseTextStyle().withSize(versionTextSize).withColor(withOpacity(Qt::white, versionOpacity));
    setFont(style.font());
    setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; padding: 0px 8px; }").arg(style.css()));
}

} // namespace qrw

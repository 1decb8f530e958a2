#pragma once

#include "state_holder.h"

#include <QWidget>

class QLabel;

namespace qrw {

class UpdateState;
struct UpdateInfo;

// The application's version at the right of the title bar's middle part
// and, while the update server offers a newer version, a link to the
// product page naming it. The version text lets presses through to the bar
// (which moves the window); the link takes them. UI thread.
class VersionLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int textSize = 14;

    // Follows the update check; without one it shows the version alone.
    explicit VersionLine(UpdateState* updates, QWidget* parent = nullptr);

    QString versionText() const;
    // Empty while no update is known.
    QString updateText() const;
    QWidget& updateLink();

private:
    void rebuild(const UpdateInfo& info);

    QLabel* m_version;
    QLabel* m_update;
    StateWatch m_watch;
};

} // namespace qrw

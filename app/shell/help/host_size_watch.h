#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

namespace qrw {

// Tells a dialog the size of the view it lies on (the root navigator, as
// large as the window) now and whenever it changes, also after the dialog
// moves to another parent. Owned by the dialog. UI thread.
class HostSizeWatch : public QObject {
public:
    HostSizeWatch(QWidget* dialog, std::function<void(QSize)> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* host);

    QWidget* m_dialog;
    QPointer<QWidget> m_host;
    std::function<void(QSize)> m_changed;
};

} // namespace qrw

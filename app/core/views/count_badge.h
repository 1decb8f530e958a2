#pragma once

#include <QWidget>

class QLabel;

namespace qrw {

// A number badge over the top right corner of a view (the logs button's
// error count). The badge ignores the pointer; clicks reach the child.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    // How far the badge's right edge lies beyond the child's.
    static constexpr int overhang = 2;

    CountBadge(QWidget* child, int count, bool enabled, QWidget* parent = nullptr);

    void setCount(int count);
    void setBadgeEnabled(bool enabled);
    int count() const { return m_count; }
    bool isBadgeShown() const;
    QString badgeText() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_child;
    QLabel* m_badge;
    int m_count = 0;
    bool m_enabled = false;
};

} // namespace qrw

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

class QWidget;

namespace qrw {

// A set of Qt::Key codes, shown in the order given.
using ShortcutKeys = std::vector<int>;

// Shows an action's label and its keys as the tooltip of a view, after a wait
// of its own. Installs itself as an event filter on the view and is owned by
// it. UI thread.
class ShortcutTooltip : public QObject {
    Q_OBJECT
public:
    ShortcutTooltip(const QString& label, QWidget* child, std::chrono::milliseconds wait,
                    std::optional<ShortcutKeys> keys = std::nullopt);

    // The label, a blank and "[A + B]" for the keys; no brackets without keys.
    static QString text(const QString& label, const std::optional<ShortcutKeys>& keys);
    // A key that types a character shows it in upper case; others their name.
    static QString keyName(int key);

    QString text() const { return text(m_label, m_keys); }
    void setLabel(const QString& label) { m_label = label; }
    void setKeys(std::optional<ShortcutKeys> keys) { m_keys = std::move(keys); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();

    QString m_label;
    QWidget* m_child;
    std::optional<ShortcutKeys> m_keys;
    QTimer m_wait;
};

} // namespace qrw

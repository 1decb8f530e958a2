#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QAbstractButton;
class QLabel;

namespace qrw {

// What one floating message bar shows and does.
struct MessageBarContent {
    QString text;
    QColor background;
    int width = 400;
    int radius = 8;
    std::chrono::milliseconds duration{4000};
    // The one action button; none while the label is empty.
    QString actionLabel;
    std::function<void()> onAction;
};

// A floating bar: the message as plain text, the action button and a close
// icon. It only reports presses; the service that shows it decides what
// happens to it. UI thread.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    MessageBar(const MessageBarContent& content, std::function<void()> onAction, std::function<void()> onClose,
               QWidget* parent = nullptr);

    QString text() const;
    QAbstractButton* actionButton() const { return m_action; }
    QAbstractButton& closeButton() const { return *m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    int m_radius;
    QLabel* m_text;
    QAbstractButton* m_action = nullptr;
    QAbstractButton* m_close;
};

} // namespace qrw

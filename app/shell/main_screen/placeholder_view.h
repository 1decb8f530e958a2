#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace qrw {

// Stands where a view of a later build will be: its name, centred on a
// panel, at the size that view will take. UI thread.
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    // aspect: width / height kept at every width, or 0 for the fixed size hint.
    PlaceholderView(const QString& name, QSize size, double aspect, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }

    QSize sizeHint() const override { return m_size; }
    bool hasHeightForWidth() const override { return m_aspect > 0.0; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QSize m_size;
    double m_aspect;
};

} // namespace qrw

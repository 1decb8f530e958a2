#pragma once

#include <QWidget>

class QVBoxLayout;

namespace qrw {

// The options popup of a scope header: frameless, a fixed width, drawn as a
// rounded panel, deleted when it closes; its rows stand in `rows()`. UI
// thread.
class OptionsPopup : public QWidget {
public:
    static constexpr int rowSpacing = 8;
    static constexpr int padding = 10;

    OptionsPopup(int width, QWidget* parent);

    // Shows the popup with its top-right corner at `anchor`'s bottom-left
    // corner.
    void showUnder(const QWidget& anchor);

protected:
    QVBoxLayout* rows() const { return m_rows; }
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
};

} // namespace qrw

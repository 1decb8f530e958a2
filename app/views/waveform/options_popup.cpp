/*
 * Sets up a popup window with a padded column for rows, places it against an anchor widget and
 * paints its panel.
 */
#include "options_popup.h"

#include "app_style.h"
#include "panel_decoration.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qrw {

OptionsPopup::OptionsPopup(int width, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_rows(new QVBoxLayout(this))
{
    // Closing destroys the popup, so a pointer kept elsewhere must notice that, as the QPointer in
    // OptionsButton does.
    setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the area outside the rounded corners see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(width);
    m_rows->setContentsMargins(padding, padding, padding, padding);
    m_rows->setSpacing(rowSpacing);
}

void OptionsPopup::showUnder(const QWidget& anchor)
{
    move(anchor.mapToGlobal(QPoint(-width(), anchor.height())));
    show();
}

void OptionsPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    roundedPanelDecoration(colorPanel).paint(painter, QRectF(rect()));
}

} // namespace qrw

/*
 * Builds a centred column of a name label and one icon button, whose press runs the callback given
 * to the constructor.
 */
#include "main_screen_placeholder.h"

#include "app_style.h"
#include "icon_action_button.h"
#include "icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qrw {

MainScreenPlaceholder::MainScreenPlaceholder(std::function<void()> selectSource, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainScreenPlaceholder"));
    auto* column = new QVBoxLayout(this);
    // This stretch and the equal one after the button share the spare height, which keeps the pair
    // in the vertical middle at whatever size the window has.
    column->addStretch();
    auto* name = new QLabel(QStringLiteral("Main screen"), this);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(textThin().withSize(25).font());
    column->addWidget(name);
    auto* select = new IconActionButton(
        {.label = QStringLiteral("Select Source"), .onPressed = std::move(selectSource), .icon = icons::video});
    select->setObjectName(QStringLiteral("selectSourceButton"));
    column->addWidget(select, 0, Qt::AlignCenter);
    column->addStretch();
}

} // namespace qrw

#include "app_theme.h"
#include "app_style.h"
#include "app/core/views/widget_test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>

namespace qrw {
namespace {

TEST(AppTheme, textFieldOutlineIsWhiteAndTurnsBlueWithTheFocus)
{
    test::widgetApp();
    QWidget window;
    buildAppTheme().applyTo(window);
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    window.resize(300, 120);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        QLineEdit* focused;
        QColor outline;
    };
    const Case cases[] = {{other, QColor(Qt::white)}, {field, colorFocus}};
    for (const Case& c : cases) {
        c.focused->setFocus();
        test::settle();
        const QImage image = field->grab().toImage();
        // The left edge, halfway down, is on the straight part of the outline.
        EXPECT_EQ(image.pixelColor(0, image.height() / 2).rgb(), c.outline.rgb()) << c.outline.name().toStdString();
    }
}

} // namespace
} // namespace qrw

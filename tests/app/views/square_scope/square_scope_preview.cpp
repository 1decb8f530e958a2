// Renders the square-scope panel of every kind, the vectorscope at two
// scales and its options popup with the slider's bubble into PNG files, so
// the graticules can be checked by eye. Without texture slots the views show
// their frames and graticules only.
//   cd build/stage && QT_QPA_PLATFORM=offscreen ../tests/app/views/square_scope/quarvo_square_scope_preview [folder]
#include "app_settings_notifier.h"
#include "chromaticity_view.h"
#include "square_scope_panel.h"
#include "vectorscope_options_button.h"
#include "vectorscope_scale_slider.h"
#include "app/core/views/preview_support.h"

#include <QApplication>
#include <QDir>
#include <QSlider>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace qrw;
    QApplication app(argc, argv);
    const QString folder = test::startPreview(argc, argv);
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    const auto none = [](SquareScopeTypes) {};

    struct Shot {
        SquareScopeTypes kind;
        double scale;
        const char* name;
        QSize size{554, 584};
    };
    // The narrow layout's quarter of a 900 px window as well.
    const Shot shots[] = {{SquareScopeTypes::vector, 1.0, "square_vector"},
                          {SquareScopeTypes::vector, 2.0, "square_vector_2"},
                          {SquareScopeTypes::chroma, 1.0, "square_chroma"},
                          {SquareScopeTypes::diamond, 1.0, "square_diamond"},
                          {SquareScopeTypes::vector, 1.0, "square_vector_225", {225, 255}},
                          {SquareScopeTypes::chroma, 1.0, "square_chroma_225", {225, 255}}};
    for (const Shot& s : shots) {
        AppSettings stored;
        stored.squareScopeType = s.kind;
        stored.vScopeScale = s.scale;
        settings.setLoaded(stored);
        SquareScopePanel panel(nullptr, none);
        panel.resize(s.size);
        panel.show();
        if (auto* chroma = dynamic_cast<ChromaticityView*>(&panel.view())) {
            chroma->hoverAt(QPointF(110, 120));
        }
        QCoreApplication::processEvents();
        panel.grab().save(QDir(folder).filePath(QString::fromLatin1(s.name) + ".png"));
    }

    // The popup with its bubble, drawn where it hangs beside the panel.
    settings.setLoaded(AppSettings{});
    SquareScopePanel panel(nullptr, none);
    panel.resize(554, 584);
    panel.show();
    QCoreApplication::processEvents();
    VectorscopeOptionsPopup* popup = panel.header().optionsButton()->openPopup();
    popup->scaleSlider().slider().setSliderDown(true);
    popup->scaleSlider().slider().setValue(3);
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath("square_popup.png");
    test::withPopup(panel, *popup).save(path);
    std::printf("%s\n", qPrintable(path));
    return 0;
}

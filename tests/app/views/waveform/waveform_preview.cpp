// Renders a waveform tile of every kind, with labels and without, in percent
// and in 8 bit, into one PNG file, so the graticules can be checked by eye.
// Before the texture slots exist the tiles show their box and graticule only.
//   cd build/stage && QT_QPA_PLATFORM=offscreen ../tests/app/views/waveform/quarvo_waveform_preview [folder]
#include "app_settings_notifier.h"
#include "overlay_state.h"
#include "waveform_options_button.h"
#include "waveform_slot.h"
#include "waveform_slot_header.h"
#include "waveform_tile.h"
#include "app/core/views/preview_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace qrw;
    QApplication app(argc, argv);
    const QString folder = test::startPreview(argc, argv);
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    const auto none = [](const std::vector<ScopeTypes>&) {};

    const QSize tile(602, 308);
    const int kinds = static_cast<int>(enumCount<ScopeTypes>());
    QImage sheet(tile.width() * 4, tile.height() * kinds, QImage::Format_ARGB32);
    sheet.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&sheet);
    int column = 0;
    for (const WFScaleTypes scale : {WFScaleTypes::percentage, WFScaleTypes::bits}) {
        for (const bool labels : {true, false}) {
            for (int k = 0; k < kinds; ++k) {
                AppSettings s;
                s.scopeLayout[0] = static_cast<ScopeTypes>(k);
                s.scaleTypes.fill(scale);
                s.scaleEnabled.fill(labels);
                settings.setLoaded(s);
                WaveformSlot slot(0, nullptr, none);
                slot.resize(tile);
                slot.show();
                QCoreApplication::processEvents();
                const QImage shot = slot.grab().toImage();
                painter.drawImage(column * tile.width(), k * tile.height(), shot);
                if (k == static_cast<int>(ScopeTypes::yuvParade) || column == 0) {
                    shot.save(QDir(folder).filePath(QStringLiteral("tile_%1_%2.png").arg(k).arg(column)));
                }
            }
            ++column;
        }
    }
    painter.end();
    const QString sheetPath = QDir(folder).filePath("waveform_tiles.png");
    sheet.save(sheetPath);

    // The options popup open over a parade tile with the still overlay on.
    AppSettings s;
    s.scopeLayout[0] = ScopeTypes::rgbParade;
    settings.setLoaded(s);
    OverlayState::instance().setSplitPosition(0.25);
    OverlayState::instance().setActive(true);
    WaveformSlot slot(0, nullptr, none);
    slot.resize(902, 461);
    slot.show();
    QWidget* popup = slot.tile().header().optionsButton().openPopup();
    QCoreApplication::processEvents();
    const QString popupPath = QDir(folder).filePath("waveform_options.png");
    test::withPopup(slot, *popup).save(popupPath);
    // The kind dropdown open in a tile drawn at 3 / 4 of its size.
    WaveformSlot small(1, nullptr, none);
    small.resize(452, 231);
    small.show();
    QComboBox& combo = small.tile().header().dropdown().combo();
    combo.showPopup();
    QCoreApplication::processEvents();
    const QString dropdownPath = QDir(folder).filePath("waveform_dropdown.png");
    test::withPopup(small, *combo.view()->window()).save(dropdownPath);
    std::printf("%s\n%s\n%s\n", qPrintable(sheetPath), qPrintable(popupPath), qPrintable(dropdownPath));
    return 0;
}

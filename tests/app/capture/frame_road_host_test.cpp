#include "ndi_service.h"
#include "recording_crash_reporter.h"
#include "texture_registry.h"

#include "support/generated_source.h"

#include <qrw_host/texture_image.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace qrw {
namespace {

using namespace std::chrono_literals;

QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "quarvo_frame_road_host_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Generous: the renderer's first program build on a CPU device under the
// sanitizers, on a loaded machine, can take most of a minute.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 90s)
{
    return test::pumpEvents(done, timeout);
}

// From the generated source through the worker and the renderer to the
// plug-in's textures, as the host's raster thread copies them.
TEST(FrameRoad, BarsReachThePictureTextureThroughTheRasterThread)
{
    testApplication();
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    test::SlotHost slotHost;
    TextureRegistry& registry = slotHost.registry();

    auto service = std::make_unique<NdiService>(NdiLibrary::instance());
    service->setSlotUpdate([&registry](int slot, std::uint8_t* buffer, std::int32_t w, std::int32_t h) {
        registry.updateFrame(slot, buffer, w, h);
    });
    const std::optional<std::size_t> index = test::discoverSource(*service, "Bars 1080p59.94");
    ASSERT_TRUE(index);
    int frames = 0;
    VideoRenderState render;
    render.scopeTypes = {ScopeTypes::luma};
    service->startVideoWorker(service->sourceAt(*index), [&frames](const LiveFrame&) { ++frames; }, render);
    ASSERT_TRUE(pumpUntil([&frames] { return frames >= 10; }));

    const std::int64_t pictureTexture = registry.slot(TextureRegistry::kPictureSlot)->read().textureId;
    std::shared_ptr<const host::TextureImage> image;
    ASSERT_TRUE(pumpUntil([&] {
        image = slotHost.host->textureImage(pictureTexture);
        return image != nullptr;
    }));
    ASSERT_EQ(image->width, 1920u);
    ASSERT_EQ(image->height, 1080u);
    const std::array<std::array<int, 3>, 7> bars = {{{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                                      {191, 0, 191}, {191, 0, 0}, {0, 0, 191}}};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::size_t x = (2 * i + 1) * 1920 / 14;
        const std::uint8_t* pixel = image->pixels.data() + (100 * 1920 + x) * 4;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(pixel[c], bars[i][c], 3) << "bar " << i << " channel " << c;
        }
    }

    bool disposed = false;
    service->dispose([&disposed] { disposed = true; });
    ASSERT_TRUE(pumpUntil([&disposed] { return disposed; }));
}

} // namespace
} // namespace qrw

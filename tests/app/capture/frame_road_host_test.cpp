#include "native_buffer.h"
#include "ndi_service.h"
#include "recording_crash_reporter.h"
#include "texture_registry.h"

#include <qrw_host/host.h>
#include <qrw_host/plugin_registrant.h>
#include <qrw_host/texture_image.h>
#include <qrw_host_client/binary_messenger.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

namespace qrw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
template <typename Done>
bool pumpUntil(Done done, std::chrono::milliseconds timeout = 90s)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(200us);
    }
    return true;
}

// From the generated source through the worker and the renderer to the
// plug-in's textures, as the host's raster thread copies them.
TEST(FrameRoad, BarsReachThePictureTextureThroughTheRasterThread)
{
    testApplication();
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    auto hostEngine = std::make_unique<host::Host>();
    host::PluginRegistrant::registerAll(*hostEngine, {"pixel_surface"});
    auto messenger = std::make_unique<host::BinaryMessenger>(hostEngine->messenger());
    auto channel = std::make_unique<host::MethodChannel>(*messenger, "pixel_surface");
    std::optional<bool> registered;
    TextureRegistry::registerAll(
        *channel, hostEngine.get(), [&](bool allNew) { registered = allNew; },
        [](const std::string& error) { ADD_FAILURE() << error; });
    ASSERT_TRUE(pumpUntil([&] { return registered.has_value(); }));
    TextureRegistry& registry = *TextureRegistry::instance();

    auto service = std::make_unique<NdiService>(NdiLibrary::instance());
    service->setSlotUpdate([&registry](int slot, std::uint8_t* buffer, std::int32_t w, std::int32_t h) {
        registry.updateFrame(slot, buffer, w, h);
    });
    service->setSearchTime(1500ms);
    bool searched = false;
    service->updateSources({}, [&searched] { searched = true; });
    ASSERT_TRUE(pumpUntil([&searched] { return searched; }));
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < service->sources().size(); ++i) {
        if (service->sources()[i].name().find("Bars 1080p59.94") != std::string::npos) {
            index = i;
        }
    }
    ASSERT_TRUE(index);
    int frames = 0;
    VideoRenderState render;
    render.scopeTypes = {ScopeTypes::luma};
    service->startVideoWorker(service->sourceAt(*index), [&frames](const LiveFrame&) { ++frames; }, render);
    ASSERT_TRUE(pumpUntil([&frames] { return frames >= 10; }));

    const std::int64_t pictureTexture = registry.slot(TextureRegistry::kPictureSlot)->read().textureId;
    std::shared_ptr<const host::TextureImage> image;
    ASSERT_TRUE(pumpUntil([&] {
        image = hostEngine->textureImage(pictureTexture);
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
    pumpUntil([] { return false; }, 50ms); // pending releases
    std::vector<std::uint8_t*> shown;
    for (int slot = 0; slot < TextureRegistry::kSlotCount; ++slot) {
        shown.push_back(registry.slot(slot)->read().buffer);
    }
    channel.reset();
    messenger.reset();
    hostEngine.reset();
    for (std::uint8_t* buffer : shown) {
        releaseNativeBuffer(buffer);
    }
}

} // namespace
} // namespace qrw

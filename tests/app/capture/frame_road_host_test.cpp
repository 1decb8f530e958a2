#include "ndi_service.h"
#include "recording_crash_reporter.h"
#include "texture_registry.h"

#include "support/generated_source.h"
#include "support/test_application.h"

#include <qrw_host/texture_image.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace qrw {
namespace {

using namespace std::chrono_literals;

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
    test::testApplication<QApplication>();
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    test::SlotHost slotHost;
    TextureRegistry& registry = slotHost.registry();

    std::unique_ptr<NdiService> service = test::serviceIntoSlots(registry);
    const std::optional<std::size_t> index = test::discoverSource(*service, "Bars 1080p59.94");
    ASSERT_TRUE(index);
    int frames = 0;
    test::startCountingFrames(*service, *index, frames);
    ASSERT_TRUE(pumpUntil([&frames] { return frames >= 10; }));

    const std::int64_t pictureTexture = registry.slot(TextureRegistry::kPictureSlot)->read().textureId;
    std::shared_ptr<const host::TextureImage> image;
    ASSERT_TRUE(pumpUntil([&] {
        image = slotHost.host->textureImage(pictureTexture);
        return image != nullptr;
    }));
    ASSERT_EQ(image->width, 1920u);
    ASSERT_EQ(image->height, 1080u);
    const std::array<std::array<int, 3>, 7> bars = {
        {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}}};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::size_t x = (2 * i + 1) * 1920 / 14;
        const QColor pixel = image->image().pixelColor(static_cast<int>(x), 100);
        const std::array<int, 3> channels = {pixel.red(), pixel.green(), pixel.blue()};
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(channels[c], bars[i][c], 3) << "bar " << i << " channel " << c;
        }
    }

    bool disposed = false;
    service->dispose([&disposed] { disposed = true; });
    ASSERT_TRUE(pumpUntil([&disposed] { return disposed; }));
}

// The output buffers come from a pool that reuses released memory: a buffer
// must not be rendered into again while a slot still holds it, that is until
// the slot's delayed release. The pool never frees such a buffer, so only
// this bookkeeping (not the sanitizers) sees a reuse that comes too early.
TEST(FrameRoad, RendersOnlyIntoBuffersTheSlotsHaveReleased)
{
    test::testApplication<QApplication>();
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    struct Ledger {
        std::mutex mutex;
        std::set<const std::uint8_t*> held; // handed to a slot, not yet released by it
        std::set<const std::uint8_t*> seen;
        std::vector<std::string> tooEarly;
        int reused = 0;
    };
    auto ledger = std::make_shared<Ledger>();
    test::SlotHost slotHost([ledger](std::uint8_t* buffer) {
        {
            std::lock_guard lock(ledger->mutex);
            ledger->held.erase(buffer);
        }
        releaseNativeBuffer(buffer);
    });
    TextureRegistry& registry = slotHost.registry();

    auto service = std::make_unique<NdiService>(NdiLibrary::instance());
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.renderLive = [inner = api.renderLive, ledger](const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e format,
                                                      DstPointers dst, qrw_rocl_colorspace_e space, MaskParams mask,
                                                      PeakingParams peaking, ZebraParams zebra) {
        {
            std::lock_guard lock(ledger->mutex);
            for (const std::uint8_t* buffer :
                 {dst.img_rgba, dst.img_false_color, dst.wf_luma, dst.wf_rgb, dst.wf_rgb_parade, dst.sc_vector}) {
                if (buffer == nullptr) {
                    continue;
                }
                if (ledger->held.count(buffer) != 0) {
                    ledger->tooEarly.push_back("a buffer a slot still holds was rendered into");
                }
                if (!ledger->seen.insert(buffer).second) {
                    ++ledger->reused;
                }
            }
        }
        return inner(src, size, format, dst, space, mask, peaking, zebra);
    };
    service->setCaptureApi(api);
    service->setSlotUpdate([&registry, ledger](int slot, std::uint8_t* buffer, std::int32_t w, std::int32_t h) {
        {
            std::lock_guard lock(ledger->mutex);
            ledger->held.insert(buffer);
        }
        registry.updateFrame(slot, buffer, w, h);
    });
    const std::optional<std::size_t> index = test::discoverSource(*service, "Bars 1080p59.94");
    ASSERT_TRUE(index);
    int frames = 0;
    VideoRenderState render;
    render.scopeTypes = {ScopeTypes::luma, ScopeTypes::rgbOverlayed, ScopeTypes::rgbParade};
    render.squareScopeType = SquareScopeTypes::vector;
    service->startVideoWorker(
        service->sourceAt(*index), [&frames](const LiveFrame&) { ++frames; }, render);
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard lock(ledger->mutex);
        return frames >= 30 && ledger->reused >= 12;
    })) << frames
        << " frames shown";

    bool disposed = false;
    service->dispose([&disposed] { disposed = true; });
    ASSERT_TRUE(pumpUntil([&disposed] { return disposed; }));
    std::lock_guard lock(ledger->mutex);
    EXPECT_TRUE(ledger->tooEarly.empty()) << ledger->tooEarly.size() << " renders into held buffers";
}

} // namespace
} // namespace qrw

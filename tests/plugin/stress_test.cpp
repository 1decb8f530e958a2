#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <set>

#include "host/support/qt_test_app.h"
#include "qrw_host/host.h"
#include "qrw_host/plugin_registrant.h"
#include "qrw_host_client/method_channel.h"

namespace qrw::pixel_surface {
namespace {

using namespace std::chrono_literals;
using host::Value;
using host::ValueMap;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;
constexpr std::size_t kBytes = kPixels * 4;
constexpr auto kRun = 3s;
constexpr auto kFramePeriod = 8ms;   // about 120 frames a second
constexpr auto kReleaseDelay = 20ms; // as the application frees a replaced buffer
// Loose floors on how much happened: a busy machine sends fewer frames, and
// under ThreadSanitizer, which checks every byte the raster thread copies
// while the UI thread waits on the entry lock, a full-HD copy takes a
// quarter of a second.
#if defined(__SANITIZE_THREAD__)
constexpr int kMinFrames = 3;
#else
constexpr int kMinFrames = 5;
#endif

// One slot as the application drives it: a new buffer every frame, each
// replaced buffer freed 20 ms after its successor's UpdateFrame was answered.
struct Slot {
    int id = 0;
    std::int64_t textureId = -1;
    std::uint8_t* shown = nullptr;
    int sent = 0;
    int answered = 0;
    int failed = 0;
    int copies = 0;
    int torn = 0;
};

TEST(PixelSurfaceStress, TwoFullHdSlotsAt120HzWhileTheRasterThreadCopies)
{
    host::test::testApplication();
    auto hostPtr = std::make_unique<host::Host>();
    host::Host& host = *hostPtr;
    host::PluginRegistrant::registerAll(host, {"pixel_surface"});
    auto messenger = std::make_unique<host::BinaryMessenger>(host.messenger());
    auto channel = std::make_unique<host::MethodChannel>(*messenger, "pixel_surface");

    Slot lanes[2];
    std::set<std::uint8_t*> awaitingFree;
    for (int i = 0; i < 2; ++i) {
        lanes[i].id = i * 2;
        bool done = false;
        channel->invokeMethod("RegisterTexture", Value(ValueMap{{Value("id"), Value(lanes[i].id)}}),
                              std::make_unique<host::MethodResultFunctions>(
                                  [&, i](const Value& v) {
                                      lanes[i].textureId = v.integer().value_or(-1);
                                      done = true;
                                  },
                                  nullptr, nullptr));
        ASSERT_TRUE(host::test::pumpUntil([&] { return done; }));
        ASSERT_GE(lanes[i].textureId, 0);
    }

    // Each frame carries its mark at the start, middle and end, so a copy
    // torn between two frames shows.
    QObject::connect(&host, &host::Host::textureFrameUpdated, [&](qint64 textureId) {
        for (auto& slot : lanes) {
            if (slot.textureId != textureId)
                continue;
            const auto image = host.textureImage(textureId);
            ++slot.copies;
            if (!image || image->pixels.size() != kPixels || image->pixels.front() != image->pixels.back()
                || image->pixels[kPixels / 2] != image->pixels.front()) {
                ++slot.torn;
            }
        }
    });

    int frameNumber = 0;
    const auto sendFrame = [&](Slot& slot) {
        auto* buffer = new std::uint8_t[kBytes];
        // Marks where a torn copy would show, as opaque grey pixels; the rest is
        // left as allocated, as filling 8 MB twice a frame would only measure the fill.
        const auto mark = static_cast<std::uint8_t>((frameNumber * 2 + slot.id) & 0xff);
        for (const std::size_t pixel : {std::size_t{0}, kPixels / 2, kPixels - 1}) {
            std::fill_n(buffer + pixel * 4, 3, mark);
            buffer[pixel * 4 + 3] = 0xff;
        }
        ++slot.sent;
        channel->invokeMethod("UpdateFrame",
                              Value(ValueMap{{Value("id"), Value(slot.id)},
                                             {Value("width"), Value(kWidth)},
                                             {Value("height"), Value(kHeight)},
                                             {Value("buffer"), Value(reinterpret_cast<std::uintptr_t>(buffer))}}),
                              std::make_unique<host::MethodResultFunctions>(
                                  [&, buffer](const Value&) {
                                      ++slot.answered;
                                      std::uint8_t* replaced = slot.shown;
                                      slot.shown = buffer;
                                      if (!replaced)
                                          return;
                                      awaitingFree.insert(replaced);
                                      QTimer::singleShot(kReleaseDelay, [&awaitingFree, replaced] {
                                          awaitingFree.erase(replaced);
                                          delete[] replaced;
                                      });
                                  },
                                  [&, buffer](const std::string&, const std::string&, const Value&) {
                                      ++slot.failed;
                                      delete[] buffer;
                                  },
                                  [&, buffer] {
                                      ++slot.failed;
                                      delete[] buffer;
                                  }));
    };

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++frameNumber;
        for (auto& slot : lanes)
            sendFrame(slot);
    });
    ticker.start(kFramePeriod);
    QElapsedTimer clock;
    clock.start();
    host::test::pumpUntil([&] { return clock.elapsed() >= std::chrono::milliseconds(kRun).count(); }, kRun + 5s);
    ticker.stop();

    ASSERT_TRUE(host::test::pumpUntil([&] {
        return lanes[0].answered + lanes[0].failed == lanes[0].sent
               && lanes[1].answered + lanes[1].failed == lanes[1].sent;
    }));
    for (const auto& slot : lanes) {
        SCOPED_TRACE(slot.id);
        RecordProperty("sent" + std::to_string(slot.id), slot.sent);
        RecordProperty("copies" + std::to_string(slot.id), slot.copies);
        EXPECT_EQ(slot.failed, 0);
        EXPECT_GE(slot.sent, kMinFrames);
        EXPECT_GE(slot.copies, kMinFrames / 2);
        EXPECT_EQ(slot.torn, 0);
        // The newest frame is what the texture shows in the end.
        const QRgb last = qRgb(slot.shown[0], slot.shown[0], slot.shown[0]);
        EXPECT_TRUE(host::test::pumpUntil([&] {
            const auto image = host.textureImage(slot.textureId);
            return image && image->pixels.front() == last && image->pixels[kPixels / 2] == last
                   && image->pixels.back() == last;
        }));
    }
    ASSERT_TRUE(host::test::pumpUntil([&] { return awaitingFree.empty(); }));

    channel.reset();
    messenger.reset();
    hostPtr.reset();
    for (auto& slot : lanes)
        delete[] slot.shown;
}

} // namespace
} // namespace qrw::pixel_surface

/*
 * Checks how the texture registry ties its numbered slots to the host's textures, and who owns a
 * frame buffer at each moment. The fixture builds a host with the real plug-in, a messenger on it
 * and a channel on the messenger; a test registers the slots, hands native buffers to updateFrame
 * and runs the event loop until the answers have come. A buffer belongs to the registry from that
 * call on and comes back through the release callback, which the fixture records. TearDown frees
 * what the slots still show. One test uses a stalling plug-in instead, another a host with none.
 */
#include "native_buffer.h"
#include "render_images.h"
#include "support/pump_events.h"
#include "texture_registry.h"
#include "support/test_application.h"

#include <qrw_host/host.h>
#include <qrw_host/plugin_registrant.h>
#include <qrw_host_client/binary_messenger.h>
#include <qrw_host_client/method_call.h>
#include <qrw_host_client/plugin_registrar.h>

#include <QApplication>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace qrw {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs the event loop until done() holds and tells whether it did within the timeout. Answers and
// release timers arrive through this loop, so a test has to pump before it can see them. A
// predicate that stays false makes the call a plain wait of the given length.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
{
    return test::pumpEvents(done, timeout);
}

// A frame of width x height RGBA in native memory, each byte from the seed.
std::uint8_t* nativeFrame(std::int32_t width, std::int32_t height, std::uint8_t seed)
{
    // Widened before the multiplication, so the byte count is not worked out in 32 bits. 4 x 2
    // pixels give 32 bytes.
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::uint8_t* buffer = allocateNativeBuffer(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        // The cast keeps the low eight bits, so the pattern wraps after 256 bytes. Seed 10 over 32
        // bytes gives 10 to 41 and seed 20 gives 20 to 51, so two such frames differ in each byte.
        buffer[i] = static_cast<std::uint8_t>(seed + i);
    }
    // The caller owns the buffer until it passes it to updateFrame; after that the registry sees
    // to its release.
    return buffer;
}

// The application's end of "pixel_surface" on a host that loaded the
// plug-in from the installation folder. Releases are recorded with their
// time and then done for real.
class TextureRegistryTest : public ::testing::Test {
protected:
    // One call of the release callback. The pointer serves for comparison only: the memory behind
    // it has been given back by the time a test looks.
    struct Release {
        std::uint8_t* buffer;
        Clock::time_point at;
    };

    void SetUp() override
    {
        test::testApplication<QApplication>();
        m_host = std::make_unique<host::Host>();
        host::PluginRegistrant::registerAll(*m_host, {"pixel_surface"});
        // The messenger is built on the host and the channel on the messenger, so TearDown takes
        // them apart in the reverse order.
        m_messenger = std::make_unique<host::BinaryMessenger>(m_host->messenger());
        m_channel = std::make_unique<host::MethodChannel>(*m_messenger, "pixel_surface");
    }

    void TearDown() override
    {
        // Longer than the release delay, so a buffer replaced at the very end of a test is still
        // released by its timer while the fixture can record it.
        pumpUntil([] { return false; }, 50ms); // pending releases
        // The slots' last buffers are theirs to the end; give them back once
        // the host, and with it the raster thread, is gone.
        std::vector<std::uint8_t*> shown;
        if (TextureRegistry* registry = TextureRegistry::instance()) {
            for (int slot = 0; slot < TextureRegistry::kSlotCount; ++slot) {
                if (TextureSlotNotifier* notifier = registry->slot(slot)) {
                    // The pointers are collected while the notifiers can still be read. A slot
                    // that shows nothing adds a null pointer; a slot that is gone, as after
                    // unregisterAll, is skipped.
                    shown.push_back(notifier->read().buffer);
                }
            }
        }
        m_channel.reset();
        m_messenger.reset();
        m_host.reset();
        for (std::uint8_t* buffer : shown) {
            releaseNativeBuffer(buffer);
        }
    }

    TextureRegistry& registerAll()
    {
        // Empty until the registry answers, so the wait can tell "no answer yet" from the answer
        // false. The comparison with true fails for both.
        std::optional<bool> result;
        TextureRegistry::registerAll(
            *m_channel, m_host.get(), [&](bool allNew) { result = allNew; },
            [](const std::string& error) { ADD_FAILURE() << error; }, recordRelease());
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result, true);
        return *TextureRegistry::instance();
    }

    TextureRegistry::Release recordRelease()
    {
        return [this](std::uint8_t* buffer) {
            // The time is taken before the buffer is freed, so it marks the call itself. The
            // callback writes to the fixture and must not run once that is gone.
            m_released.push_back({buffer, Clock::now()});
            releaseNativeBuffer(buffer);
        };
    }

    bool shows(std::int64_t textureId, std::uint8_t seed, std::int32_t width, std::int32_t height)
    {
        // No image, or one of another size, counts as not shown. Callers can therefore poll this
        // with pumpUntil until the host has taken the frame.
        const auto image = m_host->textureImage(textureId);
        if (!image || image->width != static_cast<std::size_t>(width)
            || image->height != static_cast<std::size_t>(height)) {
            return false;
        }
        // Repeats the pattern of nativeFrame. The expected bytes then go through fromRgba before
        // they are compared, so the check does not depend on the pixel layout that conversion
        // gives.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            expected[i] = static_cast<std::uint8_t>(seed + i);
        }
        return image->pixels == host::TextureImage::fromRgba(expected.data(), image->width, image->height).pixels;
    }

    std::unique_ptr<host::Host> m_host;
    std::unique_ptr<host::BinaryMessenger> m_messenger;
    std::unique_ptr<host::MethodChannel> m_channel;
    std::vector<Release> m_released;
};

TEST_F(TextureRegistryTest, RegistersTwentySlotsOnceEach)
{
    TextureRegistry& registry = registerAll();
    std::vector<std::int64_t> ids;
    for (int slot = 0; slot < TextureRegistry::kSlotCount; ++slot) {
        TextureSlotNotifier* notifier = registry.slot(slot);
        ASSERT_NE(notifier, nullptr) << slot;
        // Registration alone gives a slot its texture id; size and buffer stay empty until the
        // first frame.
        EXPECT_EQ(notifier->read().size(), (std::pair<double, double>{0.0, 0.0}));
        EXPECT_EQ(notifier->read().buffer, nullptr);
        ids.push_back(notifier->read().textureId);
    }
    // Sorting puts equal ids side by side, which is what adjacent_find looks for. Reaching the end
    // means that no id came twice.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "texture ids are distinct";
    // Slots run from 0 to kSlotCount - 1. Asking for one past the end gives null.
    EXPECT_EQ(registry.slot(TextureRegistry::kSlotCount), nullptr);

    std::optional<bool> again;
    registry.registerSlot(3, [&](bool added) { again = added; }, {});
    EXPECT_EQ(again, false) << "answered at once, without a call";
}

TEST_F(TextureRegistryTest, ReleasesEachReplacedBufferOnce20msAfterTheNextAnswer)
{
    TextureRegistry& registry = registerAll();
    TextureSlotNotifier& slot = *registry.slot(TextureRegistry::kLumaSlot);
    const std::int64_t textureId = slot.read().textureId;

    std::uint8_t* a = nativeFrame(4, 2, 10);
    std::uint8_t* b = nativeFrame(4, 2, 20);
    std::optional<Clock::time_point> answeredA;
    std::optional<Clock::time_point> answeredB;
    // Both in flight before either is answered, as the live road sends them.
    registry.updateFrame(TextureRegistry::kLumaSlot, a, 4, 2, [&] { answeredA = Clock::now(); });
    registry.updateFrame(TextureRegistry::kLumaSlot, b, 4, 2, [&] { answeredB = Clock::now(); });
    ASSERT_TRUE(pumpUntil([&] { return answeredA && answeredB; }));
    EXPECT_TRUE(m_released.empty()) << "nothing is released at the answer itself";
    EXPECT_EQ(slot.read().buffer, b);

    ASSERT_TRUE(pumpUntil([&] { return !m_released.empty(); }));
    // Three times the release delay, so a second release, of A again or of B, would show before
    // the count is checked.
    pumpUntil([] { return false; }, 60ms);
    ASSERT_EQ(m_released.size(), 1u) << "A once, B kept, and the empty first buffer never";
    // A's delay runs from the answer to B, the update that replaced it, and not from A's own
    // answer. With 20 ms of delay and 1 ms of tolerance, the release may come 19 ms after B's
    // answer at the earliest.
    EXPECT_EQ(m_released[0].buffer, a);
    // The timer keeps millisecond accuracy.
    EXPECT_GE(m_released[0].at - *answeredB, TextureRegistry::kReleaseDelay - 1ms);
    EXPECT_TRUE(pumpUntil([&] { return shows(textureId, 20, 4, 2); })) << "the host copied B's pixels";
}

TEST_F(TextureRegistryTest, SlotTakesTheNewSizeBeforeTheNewBuffer)
{
    TextureRegistry& registry = registerAll();
    TextureSlotNotifier& slot = *registry.slot(TextureRegistry::kPictureSlot);
    std::vector<TextureSlot> seen;
    // Keeps each value the slot reports, so the test sees the order of the changes and not just
    // the last state.
    const StateWatch watch = slot.watch([&](const TextureSlot& value) { seen.push_back(value); });

    std::uint8_t* small = nativeFrame(2, 2, 1);
    std::uint8_t* large = nativeFrame(8, 4, 2);
    bool done = false;
    registry.updateFrame(TextureRegistry::kPictureSlot, small, 2, 2, {});
    registry.updateFrame(TextureRegistry::kPictureSlot, large, 8, 4, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // The size changes in the updateFrame call, the buffer at the answer. Both calls are made
    // before an answer can arrive, so two size changes come first and the two buffers after them.
    // In the third state the slot already says 8 x 4 but still shows the 2 x 2 buffer of 16 bytes:
    // a reader must not work out a buffer's length from the slot's size.
    ASSERT_EQ(seen.size(), 4u);
    const std::tuple<std::int32_t, std::int32_t, std::uint8_t*> expected[] = {
        {2, 2, nullptr}, {8, 4, nullptr}, {8, 4, small}, {8, 4, large}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(std::make_tuple(seen[i].width, seen[i].height, seen[i].buffer), expected[i]) << "change " << i;
    }

    // The view is exactly the frame size.
    const auto view = registry.textureView(TextureRegistry::kPictureSlot);
    EXPECT_EQ(view->size(), QSize(8, 4));
}

TEST_F(TextureRegistryTest, ClearingEmptiesTheLiveImagesAtTheirSizeAndKeepsTheStills)
{
    TextureRegistry& registry = registerAll();
    const int picture = TextureRegistry::kPictureSlot;
    const int luma = TextureRegistry::kLumaSlot;
    // The slot after a live image belongs to its still, so this one lies right beside the picture
    // that gets cleared.
    const int still = TextureRegistry::kPictureSlot + 1;
    int answered = 0;
    // Each slot has its own seed, so a live frame that ended up in the still's slot would not pass
    // for the still.
    for (const auto& [slot, seed] : {std::pair{picture, 7}, std::pair{luma, 9}, std::pair{still, 11}}) {
        registry.updateFrame(slot, nativeFrame(8, 4, static_cast<std::uint8_t>(seed)), 8, 4, [&] { ++answered; });
    }
    // The luma image's update is still on its way when the clear comes.
    ASSERT_TRUE(pumpUntil([&] { return answered >= 1; }));
    bool cleared = false;
    registry.clearLiveImages([&] { cleared = true; });
    // Clearing swallows no answer: the three updates must complete too, whichever of them were in
    // flight when the clear came.
    ASSERT_TRUE(pumpUntil([&] { return cleared && answered == 3; }));

    const auto transparent = [this](std::int64_t textureId) {
        const auto image = m_host->textureImage(textureId);
        // 8 x 4 pixels of four zero bytes, 128 in all. A missing image or one of another size does
        // not count as cleared.
        const std::vector<std::uint8_t> zero(8 * 4 * 4, 0);
        return image && image->width == 8 && image->height == 4
               && image->pixels == host::TextureImage::fromRgba(zero.data(), 8, 4).pixels;
    };
    for (const int slot : {picture, luma}) {
        EXPECT_EQ(registry.slot(slot)->read().size(), (std::pair<double, double>{8.0, 4.0})) << slot;
        EXPECT_TRUE(pumpUntil([&] { return transparent(registry.slot(slot)->read().textureId); })) << slot;
    }
    EXPECT_TRUE(pumpUntil([&] { return shows(registry.slot(still)->read().textureId, 11, 8, 4); }))
        << "the still keeps its image";
    EXPECT_EQ(registry.slot(TextureRegistry::kVectorscopeSlot)->read().buffer, nullptr)
        << "a slot that never showed anything is left alone";
}

TEST_F(TextureRegistryTest, UpdateOfAnUnregisteredSlotReleasesAtOnce)
{
    TextureRegistry& registry = registerAll();
    std::uint8_t* buffer = nativeFrame(2, 2, 0);
    bool done = false;
    // kSlotCount is one past the last slot. updateFrame takes the buffer over even so, and the
    // caller must not free it. Answer and release both come inside the call, which is why nothing
    // is pumped before the checks.
    registry.updateFrame(TextureRegistry::kSlotCount, buffer, 2, 2, [&] { done = true; });
    EXPECT_TRUE(done);
    ASSERT_EQ(m_released.size(), 1u);
    EXPECT_EQ(m_released[0].buffer, buffer);
}

TEST_F(TextureRegistryTest, UnregisterAllEmptiesTheMapAndThePlugin)
{
    TextureRegistry& registry = registerAll();
    // Read now, because slot(0) gives null after unregisterAll and the id could not be had from
    // it.
    const std::int64_t firstTexture = registry.slot(0)->read().textureId;
    // The view is held to the end of the test, so it outlives the slot it was made for.
    const auto view = registry.textureView(0, host::FilterQuality::none);
    EXPECT_EQ(view->size(), QSize(0, 0)) << "before the first frame";
    std::uint8_t* shown = nativeFrame(2, 2, 5);
    bool answered = false;
    registry.updateFrame(TextureRegistry::kLumaSlot, shown, 2, 2, [&] { answered = true; });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));

    bool done = false;
    registry.unregisterAll([&] { done = true; });
    // Nothing is pumped between this and the count of releases: the shown buffer must be released
    // by the time the completion has been seen.
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // The buffer a slot still showed goes with the slot.
    ASSERT_EQ(m_released.size(), 1u);
    EXPECT_EQ(m_released[0].buffer, shown);
    for (int slot = 0; slot < TextureRegistry::kSlotCount; ++slot) {
        EXPECT_EQ(registry.slot(slot), nullptr) << slot;
    }
    // The plug-in knows none of the slots any more.
    std::string code;
    // Asks the plug-in directly, past the registry. Each of the three handlers writes a non-empty
    // code, so the wait ends whichever way the call is answered.
    host::ValueMap arguments;
    arguments.emplace(host::Value("id"), host::Value(0));
    m_channel->invokeMethod("UnregisterTexture", host::Value(std::move(arguments)),
                            std::make_unique<host::MethodResultFunctions>(
                                [&](const host::Value&) { code = "success"; },
                                [&](const std::string& c, const std::string&, const host::Value&) { code = c; },
                                [&] { code = "notImplemented"; }));
    ASSERT_TRUE(pumpUntil([&] { return !code.empty(); }));
    EXPECT_EQ(code, "-2");
    EXPECT_EQ(m_host->textureImage(firstTexture), nullptr);
}

// Carries the handle from keepStallingRegistrar to the test, as the function receives it as an
// argument and returns nothing. registerPlugin must have called the function before the test opens
// the plug-in's end of the channel.
QrwPluginRegistrarRef g_stallingRegistrar = nullptr;
void keepStallingRegistrar(QrwPluginRegistrarRef registrar)
{
    g_stallingRegistrar = registrar;
}

TEST_F(TextureRegistryTest, UnregisterAllEndsWithinItsBoundWhenThePluginStopsAnswering)
{
    // A plug-in that answers everything but unregistrations, until told to.
    host::Host stalling;
    stalling.registerPlugin("stalling", keepStallingRegistrar);
    host::MethodChannel pluginEnd(host::PluginRegistrar::forHandle(g_stallingRegistrar).messenger(), "pixel_surface");
    std::vector<std::unique_ptr<host::MethodResult>> unanswered;
    bool answering = false;
    std::int64_t nextTexture = 100;
    // Unregistrations are held back by keeping their result object. Registrations get texture ids
    // that count up from 100, and other calls an empty value.
    pluginEnd.setMethodCallHandler([&](const host::MethodCall& call, std::unique_ptr<host::MethodResult> result) {
        if (call.method == "UnregisterTexture" && !answering) {
            unanswered.push_back(std::move(result));
            return;
        }
        result->success(call.method == "RegisterTexture" ? host::Value(nextTexture++) : host::Value());
    });
    host::BinaryMessenger messenger(stalling.messenger());
    host::MethodChannel channel(messenger, "pixel_surface");
    std::optional<bool> registered;
    TextureRegistry::registerAll(
        channel, nullptr, [&](bool allNew) { registered = allNew; },
        [](const std::string& error) { ADD_FAILURE() << error; }, recordRelease());
    ASSERT_TRUE(pumpUntil([&] { return registered.has_value(); }));
    TextureRegistry& registry = *TextureRegistry::instance();
    std::uint8_t* shown = nativeFrame(2, 2, 9);
    bool updated = false;
    registry.updateFrame(TextureRegistry::kPictureSlot, shown, 2, 2, [&] { updated = true; });
    ASSERT_TRUE(pumpUntil([&] { return updated; }));

    // A count and not a flag, so that a second completion would show as 2.
    int done = 0;
    // The completion must come after about 50 ms although the plug-in is silent. It then means
    // only that the waiting is over: the shown buffer is still held.
    registry.unregisterAll([&] { ++done; }, 50ms);
    ASSERT_TRUE(pumpUntil([&] { return done == 1; }));
    EXPECT_EQ(unanswered.size(), 1u) << "the slots go one after the other";
    // The unanswered slot may still be read: its buffer is not released.
    EXPECT_TRUE(m_released.empty());

    // Late answers go on with the rest, and the end completes only once.
    answering = true;
    // answering is set before this loop, or the calls for the next slots would be held back as
    // well. The exchange empties the vector first, so nothing the answers set off can change what
    // is being iterated.
    for (auto& result : std::exchange(unanswered, {})) {
        result->success(host::Value());
    }
    // The completion was already reported at the time limit, so the end of the late work has to be
    // read from the slot itself.
    ASSERT_TRUE(pumpUntil([&] { return registry.slot(TextureRegistry::kPictureSlot) == nullptr; }));
    EXPECT_EQ(done, 1);
    ASSERT_EQ(m_released.size(), 1u);
    EXPECT_EQ(m_released[0].buffer, shown);
    // The handler refers to locals declared after pluginEnd, which are destroyed before it. Taking
    // it off ends its use of them.
    pluginEnd.setMethodCallHandler({});
}

TEST_F(TextureRegistryTest, RegistrationFailsWithoutThePlugin)
{
    host::Host bare;
    host::BinaryMessenger messenger(bare.messenger());
    host::MethodChannel channel(messenger, "pixel_surface");
    std::optional<std::string> failure;
    bool done = false;
    // Nothing answers on this channel, so the registration of slot 0 already fails. The error
    // callback takes the place of the completion, which must not come as well.
    TextureRegistry::registerAll(
        channel, &bare, [&](bool) { done = true; }, [&](const std::string& error) { failure = error; });
    ASSERT_TRUE(pumpUntil([&] { return failure.has_value(); }));
    EXPECT_FALSE(done);
    EXPECT_THAT(*failure, ::testing::HasSubstr("RegisterTexture of slot 0 failed"));
    // The registry object exists even after the failure; it just has no slot 0.
    EXPECT_EQ(TextureRegistry::instance()->slot(0), nullptr);
}

// The registry shows each image of a render in the slot the renderer's image
// table gives it, which is where the capture engine and the stills send it.
TEST(TextureSlots, AreTheSlotsOfTheRenderersImages)
{
    using Member = std::uint8_t* DstPointers::*;
    const std::pair<int, Member> imageSlots[] = {
        {TextureRegistry::kPictureSlot, &DstPointers::img_rgba},
        {TextureRegistry::kFalseColorSlot, &DstPointers::img_false_color},
        {TextureRegistry::kLumaSlot, &DstPointers::wf_luma},
        {TextureRegistry::kRgbOverlaySlot, &DstPointers::wf_rgb},
        {TextureRegistry::kRgbParadeSlot, &DstPointers::wf_rgb_parade},
        {TextureRegistry::kVectorscopeSlot, &DstPointers::sc_vector},
        {TextureRegistry::kYuvParadeSlot, &DstPointers::wf_yuv_parade},
        {TextureRegistry::kRgbBlackLevelSlot, &DstPointers::wf_rgb_blacks},
        {TextureRegistry::kChromaticitySlot, &DstPointers::sc_chroma},
        {TextureRegistry::kDiamondSlot, &DstPointers::sc_diamond},
    };
    for (const auto& [slot, member] : imageSlots) {
        const Member wanted = member;
        // Looked up by member and not by position, so the order of renderImages is free. The
        // member is copied to a plain variable for the lambda to capture.
        const auto image = std::find_if(renderImages.begin(), renderImages.end(),
                                        [wanted](const RenderImage& i) { return i.member == wanted; });
        ASSERT_NE(image, renderImages.end()) << slot;
        EXPECT_EQ(image->slot, slot);
        // Live and still slots come in pairs, the still right after its image. The last pair has
        // to fit below kSlotCount too.
        EXPECT_EQ(image->stillSlot(), slot + 1);
        EXPECT_LT(image->stillSlot(), TextureRegistry::kSlotCount);
    }
}

} // namespace
} // namespace qrw

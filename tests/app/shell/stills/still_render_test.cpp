/*
 * Drives StillRenderer from a selected still to the pixels shown in the texture slots. Stills are
 * rendered on renderer instance 1, and the same job is rendered again on instance 0 to get the
 * expected bytes. A render ends in two stages: the renderer becomes idle, then the registry
 * answers for each buffer handed over, so tests wait for both before they read a slot. Most
 * scenarios swap the render call for one that counts, fails or leaves images out. The overlay
 * state and the slot registry are reached through global accessors, so the fixture sets the
 * overlay off before each test.
 */
#include "still_road_fixture.h"

#include "overlay_state.h"
#include "render_images.h"
#include "still_renderer.h"
#include "support/slot_host.h"
#include "texture_registry.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <map>

namespace qrw::test {
namespace {

using ::testing::HasSubstr;

// The real render call with the instance fixed to 1. It has the signature StillRenderer expects,
// so tests can pass it directly or wrap it.
qrw_rocl_result_e renderOnStillInstance(const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e format,
                                        DstPointers dst, qrw_rocl_colorspace_e colorSpace, MaskParams mask,
                                        PeakingParams peaking, ZebraParams zebra)
{
    return RendererLibrary::instance().renderPipeline(1, src, size, format, dst, colorSpace, mask, peaking, zebra);
}

// The ten images of one render on the live instance, in DstPointers order.
std::array<std::vector<std::uint8_t>, 10> liveRender(const StillRenderJob& job)
{
    const ReferenceFrame& frame = job.entry->frame;
    // The buffers must have exactly these sizes, since the renderer receives bare pointers without
    // lengths.
    const std::array<std::size_t, 10> sizes = stillImageBytes({frame.width, frame.height});
    std::array<std::vector<std::uint8_t>, 10> images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        images[i].resize(sizes[i]);
    }
    const DstPointers dst{images[0].data(), images[1].data(), images[2].data(), images[3].data(), images[4].data(),
                          images[5].data(), images[6].data(), images[7].data(), images[8].data(), images[9].data()};
    const FrameSize size{static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)};
    // A failed render is reported but does not stop the caller, which then gets the zero-filled
    // buffers.
    EXPECT_EQ(RendererLibrary::instance().renderPipeline(0, frame.bytes.data(), size, frame.format, dst, job.colorSpace,
                                                         job.mask, job.peaking, job.zebra),
              qrw_rocl_res_ok);
    return images;
}

// Copies the pixels out, so a result can be kept and compared after later renders have replaced
// the slot's buffer. A slot that shows nothing gives an empty vector.
std::vector<std::uint8_t> slotPixels(int slot)
{
    const TextureSlot shown = SlotHost::registry().slot(slot)->read();
    if (shown.buffer == nullptr) {
        return {};
    }
    return {shown.buffer, shown.buffer + static_cast<std::size_t>(shown.width) * shown.height * 4};
}

class StillRenderTest : public StillRoadTest {
protected:
    StillRenderTest()
    {
        // The live size equals the size of the full frames used below, so the mask needs no
        // scaling. It covers the left half, which makes the scopes depend on where the mask lies.
        m_inputs.liveSize = {1920, 1080};
        m_inputs.maskActive = true;
        m_inputs.maskRect = {0, 0, 960, 1080};
        OverlayState::instance().setActive(false);
    }

    std::unique_ptr<StillRenderer> renderer(StillRenderCall call)
    {
        // The count goes up before the buffer is handed over, so it is right even if the answer
        // comes during the call. The inputs are read through a callback, so a test can change
        // m_inputs after the renderer is built and later renders see the new values.
        return std::make_unique<StillRenderer>(
            m_selection, std::move(call),
            [this](int slot, std::uint8_t* buffer, std::int32_t width, std::int32_t height) {
                ++m_unanswered;
                SlotHost::registry().updateFrame(slot, buffer, width, height, [this] { --m_unanswered; });
            },
            [this] { return m_inputs; });
    }

    // A slot shows a handed-over buffer only once the plug-in has answered,
    // some events after the render finished.
    bool waitForSlots(const StillRenderer& still)
    {
        // Idle alone is not enough, because the last buffers may still be unanswered; a zero count
        // alone is not enough either, because a running render has handed over nothing yet.
        return waitFor([&] { return !still.busy() && m_unanswered == 0; });
    }

    static StillEntryPtr entry(ReferenceFrame frame)
    {
        return std::make_shared<const StillEntry>(StillEntry{std::move(frame), QStringLiteral("/stills/a.qrstill.gz")});
    }

    // The assertions here leave only this helper and not the calling test, so callers that depend
    // on the images check them again.
    void renderAndWait(StillRenderer& still)
    {
        bool done = false;
        still.renderSelected([&done](const StillEntryPtr&) { done = true; });
        ASSERT_TRUE(waitFor([&done] { return done; }));
        ASSERT_TRUE(waitForSlots(still));
    }

    SlotHost m_slots;
    SelectedStillState m_selection{nullptr};
    StillRenderInputs m_inputs;
    int m_unanswered = 0;
};

TEST_F(StillRenderTest, SelectingFillsTheTenStillSlotsThenTurnsTheOverlayOn)
{
    const auto still = renderer(&renderOnStillInstance);
    const StillEntryPtr selected = entry(twoColourUyvy(1920, 1080));
    selectStill(*still, selected);
    EXPECT_EQ(m_selection.read(), selected);
    // The overlay must not come on in the same call: the slots would still show older content or
    // none.
    EXPECT_FALSE(OverlayState::instance().active());
    ASSERT_TRUE(waitFor([] { return OverlayState::instance().active(); }));
    ASSERT_TRUE(waitForSlots(*still));

    // m_inputs has not changed since the selection, so this job equals the one the renderer ran
    // and the images can be compared byte for byte.
    const auto expected = liveRender(stillRenderJob(selected, m_inputs));
    for (const StillSlotImage& image : kStillSlotImages) {
        const TextureSlot shown = SlotHost::registry().slot(image.slot)->read();
        EXPECT_EQ(shown.width, image.frameSized ? 1920 : image.width) << image.slot;
        EXPECT_EQ(shown.height, image.frameSized ? 1080 : image.height) << image.slot;
        EXPECT_EQ(slotPixels(image.slot), expected[image.index]) << "slot " << image.slot;
    }
    // The live slots below are untouched.
    EXPECT_EQ(SlotHost::registry().slot(10)->read().buffer, nullptr);
}

TEST_F(StillRenderTest, FailedRenderKeepsThePreviousImagesAndTheOverlayOff)
{
    const auto good = renderer(&renderOnStillInstance);
    // Sets the selection directly instead of through selectStill, so the first images arrive
    // without asking for the overlay.
    m_selection.replace(entry(twoColourUyvy(1920, 1080)));
    renderAndWait(*good);
    const std::vector<std::uint8_t> picture = slotPixels(1);
    const std::vector<std::uint8_t> vector = slotPixels(11);
    // Two empty vectors would also compare equal, and the check for kept images would then prove
    // nothing.
    ASSERT_FALSE(vector.empty());

    const auto failing = renderer([](auto...) { return qrw_rocl_res_kernel_not_built; });
    ReferenceFrame other = twoColourUyvy(1920, 1080);
    // Reversing the bytes gives a clearly different picture: the right half's 54, 145, 34, 145
    // lands on the left as U 145, Y 34, V 145, Y 54.
    std::reverse(other.bytes.begin(), other.bytes.end());
    const StillEntryPtr selected = entry(std::move(other));
    selectStill(*failing, selected);
    ASSERT_TRUE(waitForSlots(*failing));
    // The condition never holds, so this runs the event loop for the full 50 ms and gives a late
    // overlay change or slot update the chance to show up.
    pumpEvents([] { return false; }, 50ms);

    EXPECT_FALSE(OverlayState::instance().active());
    EXPECT_EQ(slotPixels(1), picture);
    EXPECT_EQ(slotPixels(11), vector);
    EXPECT_THAT(m_log.messages(LogServices::gfx),
                ::testing::Contains(HasSubstr("qrw_rocl_result_e.qrw_rocl_res_kernel_not_built")));
}

// A device that cannot run the waveform kernels: the renderer makes every
// other image and says so in its answer.
TEST_F(StillRenderTest, ARenderWithoutTheWaveformsTheDeviceCannotMakeShowsTheRestAndSaysWhyOnce)
{
    const auto good = renderer(&renderOnStillInstance);
    m_selection.replace(entry(twoColourUyvy(1920, 1080)));
    renderAndWait(*good);
    // The first still's waveforms, keyed by slot. They are what those slots must go on showing
    // after the second still is rendered without waveforms.
    std::map<int, std::vector<std::uint8_t>> waveforms;
    for (const StillSlotImage& image : kStillSlotImages) {
        if (renderImages[image.index].kind == RenderImageKind::waveform) {
            waveforms[image.slot] = slotPixels(image.slot);
            ASSERT_FALSE(waveforms[image.slot].empty()) << image.slot;
        }
    }
    ASSERT_EQ(waveforms.size(), 5u);

    const auto refusing =
        renderer([](const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e format, DstPointers dst,
                    qrw_rocl_colorspace_e space, MaskParams mask, PeakingParams peaking, ZebraParams zebra) {
            // dst is this call's own copy, so clearing its pointers does not touch the caller's.
            // The member pointer in the table selects the field for each image.
            for (const RenderImage& image : renderImages) {
                if (image.kind == RenderImageKind::waveform) {
                    dst.*image.member = nullptr;
                }
            }
            const qrw_rocl_result_e result = renderOnStillInstance(src, size, format, dst, space, mask, peaking, zebra);
            // Only a successful render is turned into the partial result; a real failure passes
            // through and makes the test fail.
            return result == qrw_rocl_res_ok ? qrw_rocl_res_waveforms_not_supported : result;
        });
    ReferenceFrame other = twoColourUyvy(1920, 1080);
    std::reverse(other.bytes.begin(), other.bytes.end());
    const StillEntryPtr selected = entry(std::move(other));
    selectStill(*refusing, selected);
    ASSERT_TRUE(waitFor([] { return OverlayState::instance().active(); }));
    ASSERT_TRUE(waitForSlots(*refusing));
    // A second render with the same refusal, so the single log line expected below is shown to be
    // once per renderer and not once per render.
    renderAndWait(*refusing);

    const auto expected = liveRender(stillRenderJob(selected, m_inputs));
    for (const StillSlotImage& image : kStillSlotImages) {
        const auto kept = waveforms.find(image.slot);
        if (kept != waveforms.end()) {
            // Guards the next check: if both stills had the same waveform, a kept image could not
            // be told from a new one.
            EXPECT_NE(kept->second, expected[image.index]) << "the two stills' waveforms differ, slot " << image.slot;
        }
        EXPECT_EQ(slotPixels(image.slot), kept != waveforms.end() ? kept->second : expected[image.index])
            << "slot " << image.slot;
    }
    const std::vector<std::string> lines = m_log.messages(LogServices::gfx);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("[qrw_rocl_result_e.qrw_rocl_res_waveforms_not_supported]: this GPU "
                                                 "cannot run them")
                                       != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(lines);
}

TEST_F(StillRenderTest, BurstOfChangesRunsAtMostTwoRendersAndEndsWithTheLast)
{
    // Atomic because the render call may run on a worker thread while the test reads the count.
    std::atomic<int> calls{0};
    const auto still = renderer([&calls](auto... args) {
        ++calls;
        return renderOnStillInstance(args...);
    });
    m_selection.replace(entry(twoColourUyvy(1920, 1080)));
    // The left edge goes from 0 to 19 * 48 = 912. No events are run between the requests, so they
    // pile up behind the first render.
    for (int i = 0; i < 20; ++i) {
        // The mask moves from the left half to the right half.
        m_inputs.maskRect = {i * 48.0, 0, i * 48.0 + 960, 1080};
        still->renderSelected();
    }
    ASSERT_TRUE(waitForSlots(*still));
    // One render for the first request and one for the newest state; the requests between them are
    // merged.
    EXPECT_LE(calls.load(), 2);
    EXPECT_EQ(still->rendersStarted(), calls.load());

    const auto last = liveRender(stillRenderJob(m_selection.read(), m_inputs));
    m_inputs.maskRect = {0, 0, 960, 1080};
    const auto first = liveRender(stillRenderJob(m_selection.read(), m_inputs));
    // Without a visible difference between the first and last mask, the slot checks below would
    // also accept a stale render.
    ASSERT_NE(first[7], last[7]) << "the masks must give different vectorscopes";
    EXPECT_EQ(slotPixels(11), last[7]);
    EXPECT_EQ(slotPixels(5), last[2]);
}

TEST_F(StillRenderTest, NothingSelectedRendersNothing)
{
    std::atomic<int> calls{0};
    const auto still = renderer([&calls](auto... args) {
        ++calls;
        return renderOnStillInstance(args...);
    });
    bool done = false;
    // Starts as a real entry, so that null afterwards can only have come from the callback.
    StillEntryPtr rendered = entry(twoColourUyvy(2, 2));
    still->renderSelected([&](const StillEntryPtr& what) {
        done = true;
        rendered = what;
    });
    // Checked without running any events: with nothing selected the callback is called before
    // renderSelected returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(rendered, nullptr);
    EXPECT_EQ(calls.load(), 0);
}

} // namespace
} // namespace qrw::test

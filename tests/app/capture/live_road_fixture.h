#pragma once

#include "capture_sources.h"
#include "large_blocks.h"
#include "live_road_state.h"
#include "native_buffer.h"
#include "ndi_service.h"
#include "renderer_library.h"
#include "recording_crash_reporter.h"
#include "support/pump_events.h"
#include "support/resident_memory.h"
#include "support/test_application.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace qrw::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: the renderer's first program build on a CPU device under the
// sanitizers, on a loaded machine, can take most of a minute.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 90s)
{
    return test::pumpEvents(done, timeout);
}

// A 4 x 2 BGRA frame at 50 frames a second over `pixels`, its rows `stride`
// bytes apart: what the stand-in captures hand the worker.
inline NDIlib_video_frame_v2_t smallBgraFrame(std::uint8_t* pixels, int stride)
{
    NDIlib_video_frame_v2_t frame{};
    frame.xres = 4;
    frame.yres = 2;
    frame.FourCC = NDIlib_FourCC_video_type_BGRA;
    frame.frame_rate_N = 50;
    frame.frame_rate_D = 1;
    frame.p_data = pixels;
    frame.line_stride_in_bytes = stride;
    return frame;
}

// The slots as the road fills them: the last buffer of each slot is kept
// (and released when replaced), like the texture slots do.
class SlotRecorder {
public:
    ~SlotRecorder()
    {
        for (auto& [slot, entry] : m_slots) {
            releaseNativeBuffer(entry.buffer);
        }
    }
    void update(int slot, std::uint8_t* buffer, std::int32_t width, std::int32_t height)
    {
        Entry& entry = m_slots[slot];
        releaseNativeBuffer(entry.buffer);
        entry = Entry{buffer, width, height, entry.updates + 1};
    }
    struct Entry {
        std::uint8_t* buffer = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
        int updates = 0;
    };
    const Entry* slot(int slot) const
    {
        const auto it = m_slots.find(slot);
        return it == m_slots.end() ? nullptr : &it->second;
    }

private:
    std::map<int, Entry> m_slots;
};

class LiveRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // As the program sets its memory up at start.
        mapLargeBlocksApart();
        test::testApplication<QCoreApplication>();
        installCrashReporter(std::make_unique<RecordingCrashReporter>());
        // The program builds the live renderer's kernels during start-up; do the
        // same here, so no worker's first frame waits for a kernel build.
        ASSERT_EQ(RendererLibrary::instance().toggleLut(0, false), qrw_rocl_res_ok);
        warmUpRenderer();
    }

    // The OpenCL driver compiles each kernel at its first use: one render of
    // each pixel format the sources send, with every image, does that before
    // any test, so no worker's first frame is the one that waits for it.
    static void warmUpRenderer()
    {
        constexpr std::uint32_t kWidth = 64;
        constexpr std::uint32_t kHeight = 36;
        std::vector<std::uint8_t> picture(kWidth * kHeight * 4), falseColor(picture.size());
        std::vector<std::vector<std::uint8_t>> waveforms(5, std::vector<std::uint8_t>(580 * 256 * 4));
        std::vector<std::vector<std::uint8_t>> squares(3, std::vector<std::uint8_t>(256 * 256 * 4));
        const DstPointers dst{picture.data(),      falseColor.data(),   waveforms[0].data(), waveforms[1].data(),
                              waveforms[2].data(), waveforms[3].data(), waveforms[4].data(), squares[0].data(),
                              squares[1].data(),   squares[2].data()};
        const std::vector<std::uint8_t> source(kWidth * kHeight * 4, 0x80);
        for (const qrw_rocl_pixfmt_e format :
             {qrw_rocl_pixfmt_uyvy_422, qrw_rocl_pixfmt_bgra_8888, qrw_rocl_pixfmt_nv12}) {
            ASSERT_EQ(RendererLibrary::instance().renderPipeline(0, source.data(), FrameSize{kWidth, kHeight}, format,
                                                                 dst, qrw_rocl_colorspace_none, MaskParams{},
                                                                 PeakingParams{}, ZebraParams{}),
                      qrw_rocl_res_ok)
                << format;
        }
    }

    void SetUp() override
    {
        m_service = std::make_unique<NdiService>(NdiLibrary::instance());
        m_service->setSlotUpdate([this](int slot, std::uint8_t* buffer, std::int32_t w, std::int32_t h) {
            m_slots.update(slot, buffer, w, h);
        });
    }

    void TearDown() override
    {
        bool done = false;
        m_service->dispose([&done] { done = true; });
        ASSERT_TRUE(pumpUntil([&done] { return done; }));
    }

    // Searches until every name is listed; the search itself may go on.
    void discover(const std::vector<std::string>& names)
    {
        m_service->setSearchTime(3000ms);
        m_service->updateSources({}, {});
        ASSERT_TRUE(pumpUntil([&] {
            for (const std::string& name : names) {
                if (!indexOf(name)) {
                    return false;
                }
            }
            return true;
        }));
    }

    std::optional<std::size_t> indexOf(const std::string& name) const
    {
        for (std::size_t i = 0; i < m_service->sources().size(); ++i) {
            if (m_service->sources()[i].name().find(name) != std::string::npos) {
                return i;
            }
        }
        return std::nullopt;
    }

    void open(const std::string& name, VideoRenderState render = defaultRender())
    {
        const std::optional<std::size_t> index = indexOf(name);
        ASSERT_TRUE(index) << name;
        m_frames = 0;
        m_service->startVideoWorker(
            m_service->sourceAt(*index),
            [this](const LiveFrame& frame) {
                ++m_frames;
                m_last = frame;
            },
            render);
        ASSERT_TRUE(pumpUntil([this] { return m_service->hasVideoWorkerPort(); }));
    }

    void stopVideo()
    {
        bool stopped = false;
        m_service->stopVideoWorker([&stopped] { stopped = true; });
        ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
    }

    static VideoRenderState defaultRender()
    {
        VideoRenderState render;
        render.scopeTypes = {ScopeTypes::luma};
        render.squareScopeType = SquareScopeTypes::chroma;
        return render;
    }

    std::unique_ptr<NdiService> m_service;
    SlotRecorder m_slots;
    int m_frames = 0;
    LiveFrame m_last;
};

} // namespace qrw::test

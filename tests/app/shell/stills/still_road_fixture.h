#pragma once

#include "app/capture/log_recorder.h"
#include "recording_crash_reporter.h"
#include "reference_frame.h"
#include "renderer_library.h"
#include "support/pump_events.h"
#include "support/test_application.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace qrw::test {

using namespace std::chrono_literals;

// Generous: a first kernel build on a CPU device under the sanitizers, on a
// loaded machine, takes most of a minute.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 120s)
{
    return pumpEvents(done, limit);
}

// A UYVY frame whose left half is one colour and right half another, so a
// scope of a part of it differs from a scope of another part.
inline ReferenceFrame twoColourUyvy(std::int64_t width, std::int64_t height)
{
    ReferenceFrame frame;
    frame.width = width;
    frame.height = height;
    frame.format = qrw_rocl_pixfmt_uyvy_422;
    frame.timestamp = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    frame.bytes.resize(static_cast<std::size_t>(width * height * 2));
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; x += 2) {
            std::uint8_t* p = frame.bytes.data() + (y * width + x) * 2;
            const bool left = x < width / 2;
            p[0] = left ? 90 : 54;  // U
            p[1] = left ? 81 : 145; // Y
            p[2] = left ? 240 : 34; // V
            p[3] = left ? 81 : 145; // Y
        }
    }
    return frame;
}

class StillRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::testApplication<QApplication>();
        installCrashReporter(std::make_unique<RecordingCrashReporter>());
        // Build both instances' kernels before any worker renders.
        ASSERT_EQ(RendererLibrary::instance().toggleLut(0, false), qrw_rocl_res_ok);
        ASSERT_EQ(RendererLibrary::instance().toggleLut(1, false), qrw_rocl_res_ok);
    }

    static RecordingCrashReporter& reporter() { return static_cast<RecordingCrashReporter&>(crashReporter()); }

    QString documents() const { return m_documents.path(); }

    QTemporaryDir m_documents;
    LogRecorder m_log;
};

} // namespace qrw::test

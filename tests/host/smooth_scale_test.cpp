#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "qrw_host/smooth_scale.h"
#include "qrw_host/texture_image.h"
#include "qrw_host/texture_view.h"
#include "host/support/qt_test_app.h"

namespace qrw::host {
namespace {

// Seeded noise with hard-edged blocks, so that every weight of the blend
// shows; alpha 255 throughout, or noise too.
std::vector<std::uint8_t> patternBytes(int width, int height, bool opaque, std::uint32_t seed)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
            const bool block = ((x / 7) + (y / 5)) % 3 == 0;
            for (int c = 0; c < 4; ++c) {
                seed = seed * 1664525u + 1013904223u;
                p[c] = block ? static_cast<std::uint8_t>(c == 1 ? 255 : 0) : static_cast<std::uint8_t>(seed >> 24);
            }
            if (opaque) {
                p[3] = 255;
            }
        }
    }
    return rgba;
}

TextureImage pattern(int width, int height, bool opaque, std::uint32_t seed)
{
    const std::vector<std::uint8_t> rgba = patternBytes(width, height, opaque, seed);
    return TextureImage::fromRgba(rgba.data(), static_cast<std::size_t>(width), static_cast<std::size_t>(height));
}

struct Drawn {
    QImage pixels;
    bool reduced = false;
};

// `image` drawn into `target` under a painter scaled by `scale` and moved by
// `offset`: by the painter itself, or through the texture view.
Drawn draw(const TextureImage& image, QSize canvas, QPointF offset, double scale, const QRectF& target,
           bool throughView)
{
    Drawn drawn;
    drawn.pixels = QImage(canvas, QImage::Format_ARGB32_Premultiplied);
    drawn.pixels.fill(QColor(30, 60, 90));
    QPainter painter(&drawn.pixels);
    painter.translate(offset);
    painter.scale(scale, scale);
    if (throughView) {
        TextureView::paint(painter, target, &image, FilterQuality::low);
        drawn.reduced = image.reduced.made;
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, image.image());
    }
    return drawn;
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const std::uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int d =
                    std::abs(static_cast<int>((p[x] >> shift) & 0xff) - static_cast<int>((q[x] >> shift) & 0xff));
                largest = std::max(largest, d);
            }
        }
    }
    return largest;
}

// The reduced copy against the painter's own smooth drawing of the same
// frame: the picture's sizes in a 720-line view and in the default window
// (by more than 2, where the painter samples otherwise), fractional
// positions and scales, odd sizes, translucent pixels over a background, and
// a second size of the same frame (the copy is made again).
TEST(SmoothScale, DrawsThePaintersSmoothReductionOfAFrame)
{
    test::testApplication();
    struct Case {
        const char* name;
        QSize frame;
        QSize canvas;
        QPointF offset;
        std::vector<double> scales;
        bool opaque;
    };
    const Case cases[] = {
        {"1080p in 720 lines", {1920, 1080}, {1300, 740}, {10, 10}, {2.0 / 3.0}, true},
        {"1080p at 0.55 and then 0.8, translucent", {1920, 1080}, {1600, 900}, {3, 2}, {0.55, 0.8}, false},
        {"odd frame at a fractional place", {333, 201}, {400, 300}, {7.3, 4.6}, {0.71}, true},
        {"just under half", {640, 360}, {400, 300}, {0.45, 0.25}, {0.5001}, false},
        {"just under one", {257, 129}, {300, 200}, {1, 1}, {0.999}, true},
        {"1080p in the default window, translucent", {1920, 1080}, {800, 460}, {10, 10}, {0.39, 0.3}, false},
        {"2160p in the default window", {3840, 2160}, {800, 460}, {3.3, 2.7}, {0.19}, true},
        {"2160p at 0.19, translucent", {3840, 2160}, {800, 460}, {0.6, 0.3}, {0.19}, false},
        {"odd frame further reduced", {333, 201}, {200, 150}, {7.3, 4.6}, {0.3, 0.43, 0.11}, false},
        {"just over half", {1921, 1079}, {1000, 600}, {0.4, 0.7}, {0.4999}, false},
        {"wider than the painter's spans", {3840, 300}, {2800, 300}, {0.35, 0.2}, {0.7, 0.4981, 0.43}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureImage image = pattern(c.frame.width(), c.frame.height(), c.opaque, 99);
        const QRectF target(QPointF(0, 0), QSizeF(c.frame));
        for (const double scale : c.scales) {
            SCOPED_TRACE(testing::Message() << "scale " << scale);
            const Drawn painter = draw(image, c.canvas, c.offset, scale, target, false);
            const Drawn view = draw(image, c.canvas, c.offset, scale, target, true);
            EXPECT_TRUE(view.reduced) << "the painter drew it";
            EXPECT_EQ(largestChannelDifference(painter.pixels, view.pixels), 0);
            if (const char* folder = std::getenv("QRW_SHOT_DIR")) {
                const QString base = QString::fromUtf8(folder) + "/uiside-smooth-" + QString::number(scale, 'f', 3);
                painter.pixels.save(base + "-painter.png");
                view.pixels.save(base + "-reduced.png");
            }
        }
    }
}

// The copy of a frame makes the reduced pixels for the place its views drew
// the texture last, row by row as it converts; drawn, they are the painter's.
TEST(SmoothScale, TheCopyReducesAFrameForThePlaceItWasDrawn)
{
    test::testApplication();
    struct Case {
        bool opaque;
        double scale;
    };
    // At 2/3 the painter blends rows then columns; at 0.39, four pixels.
    for (const Case c : {Case{true, 2.0 / 3.0}, Case{false, 2.0 / 3.0}, Case{true, 0.39}, Case{false, 0.39}}) {
        SCOPED_TRACE(testing::Message() << (c.opaque ? "opaque" : "translucent") << " at " << c.scale);
        const QSize frame(1920, 1080);
        const QPointF offset(10, 10);
        const double scale = c.scale;
        const QRectF target(QPointF(0, 0), QSizeF(frame));
        const std::vector<std::uint8_t> rgba = patternBytes(frame.width(), frame.height(), c.opaque, 5);
        TextureImage image;
        image.place = std::make_shared<ReducedPlace>();
        image.place->set(QRectF(offset, QSizeF(frame) * scale));
        image.assignRgba(rgba.data(), 1920, 1080);
        ASSERT_TRUE(image.reduced.made);
        const QImage made = image.reduced.pixels;
        const Drawn painter = draw(image, {1300, 740}, offset, scale, target, false);
        const Drawn view = draw(image, {1300, 740}, offset, scale, target, true);
        EXPECT_EQ(image.reduced.pixels.constBits(), made.constBits()) << "the view made the pixels again";
        EXPECT_EQ(largestChannelDifference(painter.pixels, view.pixels), 0);
    }
    // Drawn at 1:1 afterwards, the next copies make no reduction.
    const std::vector<std::uint8_t> rgba = patternBytes(64, 36, true, 3);
    TextureImage image;
    image.place = std::make_shared<ReducedPlace>();
    image.place->set(QRectF(0, 0, 40, 24));
    image.assignRgba(rgba.data(), 64, 36);
    EXPECT_TRUE(image.reduced.made);
    draw(image, {64, 36}, {0, 0}, 1.0, QRectF(0, 0, 64, 36), true);
    image.assignRgba(rgba.data(), 64, 36);
    EXPECT_FALSE(image.reduced.made);
}

// Once a view draws the reduction the copy made, the next copies make only
// that, from the frame's rows converted two at a time: the same pixels as
// the reduction of the whole frame, drawn as the painter draws it. A drawing
// at another place then asks for a copy again, and the copy it gets keeps
// the whole frame.
TEST(SmoothScale, ACopyForAViewDrawingItsReductionMakesOnlyThat)
{
    test::testApplication();
    struct Case {
        const char* name;
        QSize frame;
        QPointF offset;
        double scale;
        bool opaque;
    };
    const Case cases[] = {
        {"1080p in the default window, translucent", {1920, 1080}, {10, 10}, 0.39, false},
        {"2160p in the default window", {3840, 2160}, {3.3, 2.7}, 0.19, true},
        {"1080p in 720 lines", {1920, 1080}, {10, 10}, 2.0 / 3.0, true},
        {"odd frame at a fractional place", {333, 201}, {7.3, 4.6}, 0.43, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto width = static_cast<std::size_t>(c.frame.width());
        const auto height = static_cast<std::size_t>(c.frame.height());
        const QRectF target(QPointF(0, 0), QSizeF(c.frame));
        const QSize canvas = (QSizeF(c.frame) * c.scale).toSize() + QSize(20, 20);
        const QRectF device(c.offset, QSizeF(c.frame) * c.scale);
        int recopies = 0;
        TextureImage image;
        image.place = std::make_shared<ReducedPlace>();
        image.place->setRecopy([&recopies] { ++recopies; });
        image.place->set(device);
        const std::vector<std::uint8_t> first = patternBytes(c.frame.width(), c.frame.height(), c.opaque, 11);
        image.assignRgba(first.data(), width, height);
        ASSERT_TRUE(image.whole);
        draw(image, canvas, c.offset, c.scale, target, true);

        const std::vector<std::uint8_t> second = patternBytes(c.frame.width(), c.frame.height(), c.opaque, 12);
        image.assignRgba(second.data(), width, height);
        EXPECT_FALSE(image.whole);
        EXPECT_TRUE(image.image().isNull());
        TextureImage reference;
        reference.place = std::make_shared<ReducedPlace>();
        reference.place->set(device);
        reference.assignRgba(second.data(), width, height);
        ASSERT_TRUE(reference.whole);
        EXPECT_EQ(image.reduced.pixels, reference.reduced.pixels);
        EXPECT_EQ(image.reduced.pixels.format(), reference.reduced.pixels.format());
        const Drawn painter = draw(reference, canvas, c.offset, c.scale, target, false);
        const Drawn view = draw(image, canvas, c.offset, c.scale, target, true);
        EXPECT_EQ(largestChannelDifference(painter.pixels, view.pixels), 0);
        EXPECT_EQ(recopies, 0);

        // Drawn a pixel further right: the reduction stands in, a copy is asked for.
        const QPointF moved = c.offset + QPointF(1, 0);
        draw(image, canvas, moved, c.scale, target, true);
        EXPECT_EQ(recopies, 1);
        image.assignRgba(second.data(), width, height);
        EXPECT_TRUE(image.whole);
        EXPECT_EQ(largestChannelDifference(draw(reference, canvas, moved, c.scale, target, false).pixels,
                                           draw(image, canvas, moved, c.scale, target, true).pixels),
                  0);
    }
}

// Scales the reduction does not make (enlarging, more than halving) and
// edges on pixel centres go to the painter.
TEST(SmoothScale, LeavesOtherScalesToThePainter)
{
    const TextureImage image = pattern(64, 36, true, 7);
    const QImage frame = image.image();
    struct Case {
        QRectF device;
        bool applies;
    };
    const Case cases[] = {
        {{0, 0, 64, 36}, false},     {{0, 0, 128, 72}, false},  {{0, 0, 31, 18}, true},    {{0, 0, 32, 18}, true},
        {{0.4, 0, 50, 30}, true},    {{0, 0, 0.3, 0.3}, false}, {{0.5, 0, 50, 30}, false}, {{0, 0, 50.5, 30}, false},
        {{0, 2.501, 50, 30}, false}, {{0, 0, 0.9, 0.6}, false}, {{0, 0, 1.1, 1.1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(smoothScaleApplies(frame, c.device), c.applies) << c.device.width() << " x " << c.device.height();
    }
    EXPECT_FALSE(smoothScaleApplies(frame.convertToFormat(QImage::Format_RGBA8888), QRectF(0, 0, 40, 20)));
}

} // namespace
} // namespace qrw::host

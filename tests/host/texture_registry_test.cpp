/*
 * Exercises the host's textures from a plug-in's side, through the C registrar functions, and from
 * the UI side, through Host and TextureView. A marked frame goes to the raster thread, which calls
 * Source::copy and then release; the UI thread learns of the new image through
 * textureFrameUpdated. The tests pump until that signal arrives, and some use a raster probe with
 * a ThreadGate to stop a copy halfway and look at the state around it. A Source, and whatever a
 * probe captures, must stay in place for as long as a copy may use it.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "host/support/qt_test_app.h"
#include "support/thread_gate.h"
#include "qrw_host/host.h"
#include "qrw_host/texture_registry.h"
#include "qrw_host/texture_view.h"

namespace qrw::host {
namespace {

using namespace std::chrono_literals;

// A texture source driven through the plain C interface, as a plug-in
// drives it. What the raster thread did is logged under a lock.
struct Source {
    // The descriptor points into this buffer, so resizing it alone would leave the descriptor with
    // a stale address; setPixels renews both.
    std::vector<std::uint8_t> pixels;
    QrwPixelBuffer descriptor{};
    // When false, copy answers null: nothing is lent, so no release is expected either.
    bool lend = true;
    std::mutex mutex;
    std::vector<std::string> events;
    // Has no lock of its own: copy writes it before its locked log call, and the test reads it
    // only after the frame's update has arrived.
    std::thread::id copyThread;

    void log(const std::string& e)
    {
        std::lock_guard lock(mutex);
        events.push_back(e);
    }
    std::vector<std::string> seen()
    {
        // Hands out a copy of the list, so that a test can compare it while the raster thread goes
        // on logging.
        std::lock_guard lock(mutex);
        return events;
    }
    static const QrwPixelBuffer* copy(std::size_t, std::size_t, void* self)
    {
        auto* s = static_cast<Source*>(self);
        s->copyThread = std::this_thread::get_id();
        s->log("copy");
        return s->lend ? &s->descriptor : nullptr;
    }
    static void release(void* self) { static_cast<Source*>(self)->log("release"); }
    static void unregistered(void* self) { static_cast<Source*>(self)->log("unregistered"); }

    // Makes a pattern that depends on the seed, so that frames of one size can be told apart: byte
    // 2 is 17 for seed 3 and 91 for seed 77. It writes without the lock, so it must not run while
    // this source is being copied.
    void setPixels(std::size_t width, std::size_t height, std::uint8_t seed)
    {
        pixels.resize(width * height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(seed + i * 7);
        descriptor = QrwPixelBuffer{pixels.data(), width, height, release, this};
    }
};

class TextureRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Queued signals and the widgets below need Qt's application object, so it comes before
        // the host.
        test::testApplication();
        m_host = std::make_unique<Host>();
        m_registrar = m_host->textureRegistrar();
    }
    // Converts the source's present bytes afresh and compares the result with what the host holds.
    // It is therefore false while there is no image, and also when the source has changed since
    // its last copy, which lets a test wait for the new frame.
    bool imageIs(std::int64_t id, const Source& source)
    {
        const auto image = m_host->textureImage(id);
        return image && image->width == source.descriptor.width
               && image->pixels
                      == TextureImage::fromRgba(source.pixels.data(), source.descriptor.width, source.descriptor.height)
                             .pixels;
    }
    // A fixture member outlives the locals of the test body. No copy of a local Source may still
    // be queued when its test returns.
    std::unique_ptr<Host> m_host;
    QrwTextureRegistrarRef m_registrar = nullptr;
};

TEST_F(TextureRegistryTest, CopiesOnTheRasterThreadAfterAFrameIsMarked)
{
    Source source;
    source.setPixels(3, 2, 1);
    const std::int64_t id = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &source);
    ASSERT_GE(id, 0);
    QSignalSpy updated(m_host.get(), &Host::textureFrameUpdated);
    m_host->runPendingTasks();
    EXPECT_TRUE(source.seen().empty()) << "copied before any frame was marked";
    EXPECT_EQ(m_host->textureImage(id), nullptr);

    ASSERT_TRUE(QrwTextureRegistrarMarkFrameAvailable(m_registrar, id));
    ASSERT_TRUE(test::pumpUntil([&] { return updated.count() == 1; }));
    EXPECT_NE(source.copyThread, std::this_thread::get_id());
    // The release is already logged when the update arrives: the plug-in has its buffer back
    // before the UI thread hears of the image.
    EXPECT_EQ(source.seen(), (std::vector<std::string>{"copy", "release"}));
    EXPECT_TRUE(imageIs(id, source));
    EXPECT_EQ(updated.at(0).at(0).toLongLong(), id);
    EXPECT_FALSE(QrwTextureRegistrarMarkFrameAvailable(m_registrar, id + 1000));
}

TEST_F(TextureRegistryTest, KeepsTheLastImageUnlessTheDescriptorHasPixels)
{
    enum class After { kept, cleared };
    const struct {
        const char* name;
        bool lend;
        // Takes and returns the descriptor by value; the comma expressions alter that copy and
        // yield it. The height case uses the largest half of size_t: with width 2 and four bytes a
        // pixel the byte count no longer fits, so it must be refused by its side.
        QrwPixelBuffer (*change)(QrwPixelBuffer);
        After after;
        // Tells whether a release must follow the copy. It goes with lending a descriptor, not
        // with using it: a refused frame is released too.
        bool released;
    } cases[] = {
        {"no descriptor", false, [](QrwPixelBuffer d) { return d; }, After::kept, false},
        {"null buffer", true, [](QrwPixelBuffer d) { return d.buffer = nullptr, d; }, After::kept, true},
        {"wider than the limit", true, [](QrwPixelBuffer d) { return d.width = TextureRegistry::kMaxSide + 1, d; },
         After::kept, true},
        {"taller than the limit", true, [](QrwPixelBuffer d) { return d.height = ~std::size_t{0} / 2, d; }, After::kept,
         true},
        {"no pixels", true, [](QrwPixelBuffer d) { return d.height = 0, d; }, After::cleared, true},
    };
    // Jobs run in order: once a later texture is copied, earlier jobs are done.
    Source barrier;
    barrier.setPixels(1, 1, 0);
    const std::int64_t barrierId = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &barrier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        source.setPixels(2, 2, 9);
        const std::int64_t id = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &source);
        QSignalSpy updated(m_host.get(), &Host::textureFrameUpdated);
        QrwTextureRegistrarMarkFrameAvailable(m_registrar, id);
        ASSERT_TRUE(test::pumpUntil([&] { return updated.count() == 1; }));
        ASSERT_TRUE(imageIs(id, source));
        // Holding this pointer makes the comparison below one of identity: "kept" means the very
        // same image object, not an equal one, and its address cannot be reused meanwhile.
        const auto first = m_host->textureImage(id);
        updated.clear();

        source.lend = c.lend;
        source.descriptor = c.change(source.descriptor);
        QrwTextureRegistrarMarkFrameAvailable(m_registrar, id);
        // Marked second, so that its update proves the changed descriptor was handled, even in the
        // cases where that one sends no update of its own.
        QrwTextureRegistrarMarkFrameAvailable(m_registrar, barrierId);
        ASSERT_TRUE(
            test::pumpUntil([&] { return !updated.isEmpty() && updated.last().at(0).toLongLong() == barrierId; }));
        const auto events = source.seen();
        EXPECT_EQ(events.back(), c.released ? "release" : "copy");
        if (c.after == After::kept) {
            EXPECT_EQ(m_host->textureImage(id), first);
            // The single update is the barrier's.
            EXPECT_EQ(updated.count(), 1) << "a repaint was asked for an unchanged texture";
        } else {
            EXPECT_EQ(m_host->textureImage(id), nullptr);
        }
        // The source dies at the end of this pass. The barrier has shown that its copies are done,
        // so no completion callback is needed.
        QrwTextureRegistrarUnregisterTexture(m_registrar, id, nullptr, nullptr);
    }
}

TEST_F(TextureRegistryTest, ATextureNoViewDrawsIsCopiedOnlyOnceDrawnAndNeverShowsAStaleImage)
{
    Source source;
    source.setPixels(2, 2, 3);
    const std::int64_t id = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &source);
    Source barrier;
    barrier.setPixels(1, 1, 0);
    const std::int64_t barrierId = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &barrier);
    QSignalSpy updated(m_host.get(), &Host::textureFrameUpdated);
    // Jobs run in order: once the barrier is copied, every earlier mark was handled.
    const auto settle = [&] {
        updated.clear();
        QrwTextureRegistrarMarkFrameAvailable(m_registrar, barrierId);
        return test::pumpUntil([&] { return !updated.isEmpty() && updated.last().at(0).toLongLong() == barrierId; });
    };
    // A texture counts as drawn from its registration on, which is why the other tests get copies
    // without having a view.
    EXPECT_TRUE(m_host->textureDrawn(id));
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, id);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(imageIs(id, source));
    const auto first = m_host->textureImage(id);

    // Not drawn: neither hiding it nor showing it again without a new frame copies.
    m_host->setTextureDrawn(id, false);
    ASSERT_TRUE(settle());
    m_host->setTextureDrawn(id, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_host->textureImage(id), first);
    // One copy logs two events, "copy" and "release", so two events mean that only the first frame
    // was copied.
    EXPECT_EQ(source.seen().size(), 2u);

    // Frames marked while it is not drawn are not copied.
    m_host->setTextureDrawn(id, false);
    EXPECT_FALSE(m_host->textureDrawn(id));
    source.setPixels(2, 2, 77);
    // Marking still succeeds for a texture that is not drawn; the frame is only remembered, and
    // two marks leave one copy to make.
    EXPECT_TRUE(QrwTextureRegistrarMarkFrameAvailable(m_registrar, id));
    EXPECT_TRUE(QrwTextureRegistrarMarkFrameAvailable(m_registrar, id));
    ASSERT_TRUE(settle());
    EXPECT_EQ(source.seen().size(), 2u) << "copied a texture that no view draws";
    EXPECT_EQ(m_host->textureImage(id), first);

    // Drawn again: the old image is gone at once, also while the copy runs,
    // and the newest frame is copied once.
    qrw::test::ThreadGate gate;
    // The barrier must pass the probe freely, so only the tested texture is held.
    m_host->setRasterProbe([&](std::int64_t texture) {
        if (texture == id)
            gate.hold();
    });
    m_host->setTextureDrawn(id, true);
    // Checked without pumping first: the old image has to go within the call itself, or a view
    // could paint the stale frame once more.
    EXPECT_EQ(m_host->textureImage(id), nullptr);
    ASSERT_TRUE(gate.waitReached());
    EXPECT_EQ(m_host->textureImage(id), nullptr);
    gate.open();
    ASSERT_TRUE(test::pumpUntil([&] { return imageIs(id, source); }));
    ASSERT_TRUE(settle());
    // The probe captures the local gate by reference and the host outlives both, so it is taken
    // off before the test ends.
    m_host->setRasterProbe({});
    // The two events from before plus one copy and one release: the two marks made while hidden
    // were merged.
    EXPECT_EQ(source.seen().size(), 4u);

    // Unknown textures are neither drawn nor an error.
    m_host->setTextureDrawn(id + 1000, true);
    EXPECT_FALSE(m_host->textureDrawn(id + 1000));
}

// A view that starts drawing a texture (false colour switched on) shows
// nothing of it until its copy: that copy runs next, ahead of the frames of
// the other textures queued while the raster thread was busy.
TEST_F(TextureRegistryTest, ATextureDrawnAgainIsCopiedBeforeCopiesQueuedEarlier)
{
    std::array<Source, 4> sources;
    std::array<std::int64_t, 4> ids{};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sources[i].setPixels(2, 2, static_cast<std::uint8_t>(i));
        ids[i] = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &sources[i]);
    }
    const std::int64_t busy = ids[0], first = ids[1], second = ids[2], shown = ids[3];
    m_host->setTextureDrawn(shown, false);
    // The texture is hidden, so this queues no copy; it leaves a frame waiting that
    // setTextureDrawn turns into a job later.
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, shown);

    std::mutex mutex;
    std::vector<std::int64_t> order;
    qrw::test::ThreadGate gate;
    m_host->setRasterProbe([&](std::int64_t texture) {
        {
            std::lock_guard lock(mutex);
            order.push_back(texture);
        }
        if (texture == busy)
            gate.hold();
    });
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, busy);
    // Once the gate is reached the raster thread is inside the first job, so the marks that follow
    // are sure to pile up in the queue.
    ASSERT_TRUE(gate.waitReached());
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, first);
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, second);
    m_host->setTextureDrawn(shown, true);
    // Drawn twice over: still one copy.
    m_host->setTextureDrawn(shown, true);
    gate.open();
    // The second texture is expected last, so its image shows that the other three copies are done
    // as well.
    ASSERT_TRUE(test::pumpUntil([&] { return imageIs(second, sources[2]); }));
    m_host->setRasterProbe({});
    std::lock_guard lock(mutex);
    // The marks came as busy, first, second; showing the hidden texture put it ahead of the two
    // waiting ones but not of the copy already running.
    EXPECT_EQ(order, (std::vector<std::int64_t>{busy, shown, first, second}));
    EXPECT_TRUE(imageIs(shown, sources[3]));
}

// The copies made while the queue holds more jobs are announced to the UI
// thread together once it is empty, so that the views repaint once for a
// frame's textures; a newer frame of a texture not announced yet announces
// the copies before it first.
TEST_F(TextureRegistryTest, CopiesAreAnnouncedTogetherOnceTheQueueIsEmpty)
{
    std::array<Source, 3> sources;
    std::array<std::int64_t, 3> ids{};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sources[i].setPixels(2, 2, static_cast<std::uint8_t>(i));
        ids[i] = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &sources[i]);
    }
    std::vector<std::int64_t> announced;
    // A functor connected without a receiver object runs in the emitting thread. The list has no
    // lock, so the test relies on the host emitting on the UI thread.
    QObject::connect(m_host.get(), &Host::textureFrameUpdated, [&](qint64 id) { announced.push_back(id); });
    qrw::test::ThreadGate first;
    qrw::test::ThreadGate last;
    // The first texture comes through here twice; by its second frame the gate is open and must
    // let it pass.
    m_host->setRasterProbe([&](std::int64_t texture) {
        if (texture == ids[0])
            first.hold();
        if (texture == ids[2])
            last.hold();
    });
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, ids[0]);
    ASSERT_TRUE(first.waitReached());
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, ids[1]);
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, ids[2]);
    first.open();
    ASSERT_TRUE(last.waitReached());
    // Two copies made, the third in flight: none announced yet.
    m_host->runPendingTasks();
    QCoreApplication::processEvents();
    EXPECT_TRUE(announced.empty());
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, ids[0]);
    last.open();
    // Four updates for three textures: the first frame of each, then the newer frame of the first
    // one. Merging the two frames would give only three.
    ASSERT_TRUE(test::pumpUntil([&] { return announced.size() == 4; }));
    m_host->setRasterProbe({});
    EXPECT_EQ(announced, (std::vector<std::int64_t>{ids[0], ids[1], ids[2], ids[0]}));
}

// A source that changes its frame size (the user picks a 2160p source after
// a 1080p one): the texture's spare stores follow the new size, also while a
// view still holds the last image of the old size.
TEST_F(TextureRegistryTest, SpareStoresFollowAChangeOfFrameSize)
{
    Source source;
    const std::int64_t id = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &source);
    QSignalSpy updated(m_host.get(), &Host::textureFrameUpdated);
    const auto copyFrame = [&](std::size_t width, std::size_t height, std::uint8_t seed) {
        source.setPixels(width, height, seed);
        updated.clear();
        QrwTextureRegistrarMarkFrameAvailable(m_registrar, id);
        return test::pumpUntil([&] { return updated.count() == 1; }) && imageIs(id, source);
    };
    using Counts = std::vector<std::size_t>;
    for (std::uint8_t seed = 0; seed < 3; ++seed)
        ASSERT_TRUE(copyFrame(4, 4, seed));
    // Counts are in pixels, 4 x 4 = 16, with one entry for each spare store. After three frames
    // there is a single spare, so replaced stores are reused rather than piled up.
    EXPECT_EQ(m_host->textureSpareCounts(id), Counts{16});

    auto heldByAView = m_host->textureImage(id);
    for (std::uint8_t seed = 0; seed < 4; ++seed) {
        ASSERT_TRUE(copyFrame(8, 8, seed));
        // Checks just the size of whatever spares exist, 8 x 8 = 64; an empty list passes as well.
        for (const std::size_t count : m_host->textureSpareCounts(id))
            EXPECT_EQ(count, 64u) << int{seed};
    }
    // The host has let go of the old image, so the reset below frees its last owner; a store of 16
    // pixels must not come back as a spare then.
    ASSERT_EQ(heldByAView.use_count(), 1);
    heldByAView.reset();
    EXPECT_EQ(m_host->textureSpareCounts(id), Counts{64}) << "the view's image of the old size was kept";

    // The first small frame replaces an 8 x 8 image. Only the second replaces a 4 x 4 one, whose
    // 16 pixels can serve as the spare.
    ASSERT_TRUE(copyFrame(4, 4, 9));
    ASSERT_TRUE(copyFrame(4, 4, 10));
    EXPECT_EQ(m_host->textureSpareCounts(id), Counts{16});
    EXPECT_TRUE(m_host->textureSpareCounts(id + 1000).empty());
}

TEST_F(TextureRegistryTest, UnregistrationCompletesAfterTheCopyInFlight)
{
    Source source;
    source.setPixels(2, 2, 5);
    const std::int64_t id = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &source);
    qrw::test::ThreadGate gate;
    // The probe runs between the source's copy and its release, as the single "copy" event below
    // shows.
    m_host->setRasterProbe([&](std::int64_t) { gate.hold(); });
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, id);
    ASSERT_TRUE(gate.waitReached());

    ASSERT_TRUE(QrwTextureRegistrarUnregisterTexture(m_registrar, id, Source::unregistered, &source));
    EXPECT_FALSE(QrwTextureRegistrarMarkFrameAvailable(m_registrar, id)) << "a copy could start after unregistering";
    // Would deliver a completion that had been queued too early. The plug-in may free its source
    // in that callback, so it must not come while the copy still holds the buffer.
    m_host->runPendingTasks();
    EXPECT_EQ(source.seen(), std::vector<std::string>{"copy"});
    gate.open();
    ASSERT_TRUE(test::pumpUntil([&] { return source.seen().size() == 3; }));
    EXPECT_EQ(source.seen(), (std::vector<std::string>{"copy", "release", "unregistered"}));

    // An unknown id still completes, later and on the UI thread.
    bool done = false;
    // The result only tells whether the id was known. The callback comes either way, but never
    // from within the call, hence the check of the flag before pumping.
    EXPECT_FALSE(QrwTextureRegistrarUnregisterTexture(
        m_registrar, 4242, [](void* flag) { *static_cast<bool*>(flag) = true; }, &done));
    EXPECT_FALSE(done);
    EXPECT_TRUE(test::pumpUntil([&] { return done; }));
}

TEST(TextureView, PaintsNothingWithoutAnImageAndFiltersAsAsked)
{
    // Green occurs in neither source pixel, so a canvas pixel that is still green was not painted.
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0);
    const std::uint8_t redThenBlue[] = {255, 0, 0, 255, 0, 0, 255, 255};
    const TextureImage image = TextureImage::fromRgba(redThenBlue, 2, 1);
    const auto render = [&](const TextureImage* source, FilterQuality quality) {
        QImage canvas(8, 1, QImage::Format_RGBA8888);
        canvas.fill(green);
        QPainter painter(&canvas);
        TextureView::paint(painter, QRectF(0, 0, 8, 1), source, quality);
        // Ends painting before the canvas is returned, as a painter must not be active on an image
        // that is handed on.
        painter.end();
        return canvas;
    };
    const TextureImage empty{};
    // The two ways of having no image: no object at all, and one without pixels.
    for (const TextureImage* none : {static_cast<const TextureImage*>(nullptr), &empty}) {
        const QImage canvas = render(none, FilterQuality::low);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.pixelColor(x, 0), green) << x;
    }
    const struct {
        FilterQuality quality;
        bool blended;
    } cases[] = {{FilterQuality::none, false}, {FilterQuality::low, true}};
    for (const auto& c : cases) {
        const QImage canvas = render(&image, c.quality);
        EXPECT_EQ(canvas.pixelColor(0, 0), red);
        EXPECT_EQ(canvas.pixelColor(7, 0), blue);
        // Two pixels stretched over eight put the edge between x = 3 and x = 4. The centre of x =
        // 3 falls at 3.5 / 4 = 0.875 in the source, between the pixel centres 0.5 and 1.5, so
        // smoothing mixes in blue there; x = 0 and x = 7 lie outside those centres and stay pure.
        const QColor left = canvas.pixelColor(3, 0);
        const QColor right = canvas.pixelColor(4, 0);
        if (c.blended) {
            EXPECT_TRUE(left.red() > 0 && left.blue() > 0) << left.name().toStdString();
            EXPECT_TRUE(right.red() > 0 && right.blue() > 0) << right.name().toStdString();
        } else {
            EXPECT_EQ(left, red);
            EXPECT_EQ(right, blue);
        }
    }
}

TEST_F(TextureRegistryTest, AViewShowsItsTextureAndOutlivesTheHost)
{
    Source source;
    source.setPixels(2, 2, 0);
    // One opaque colour throughout, so that the pixel checked later does not depend on scaling or
    // on the black behind it.
    for (std::size_t i = 0; i < source.pixels.size(); i += 4) {
        source.pixels[i] = 10, source.pixels[i + 1] = 200, source.pixels[i + 2] = 30, source.pixels[i + 3] = 255;
    }
    const std::int64_t id = QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, Source::copy, &source);
    TextureView view(*m_host, id, FilterQuality::none);
    view.resize(4, 4);
    EXPECT_EQ(view.sizeHint(), QSize(0, 0));
    QrwTextureRegistrarMarkFrameAvailable(m_registrar, id);
    ASSERT_TRUE(test::pumpUntil([&] { return m_host->textureImage(id) != nullptr; }));
    EXPECT_EQ(view.sizeHint(), QSize(2, 2));
    QImage shot(4, 4, QImage::Format_RGBA8888);
    shot.fill(Qt::black);
    // Empty render flags leave out the widget's background, so the shot shows only what the view
    // paints. Pixel (3, 3) lies outside an unscaled 2 x 2 image, so its colour proves that the
    // picture fills the view.
    view.render(&shot, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(10, 200, 30));
    // The view stays alive without its host; painting it now must leave the canvas black.
    m_host.reset();
    shot.fill(Qt::black);
    view.render(&shot, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(Qt::black));
}

} // namespace
} // namespace qrw::host

/*
 * Drives the plug-in over the "pixel_surface" channel of a real host and checks both the replies
 * and the pixels the host ends up showing. A typical test registers a slot, receives a texture id,
 * sends UpdateFrame with the address of its own buffer, and pumps events until the reply and then
 * the picture arrive. Pixels are copied on a raster thread, so a reply alone does not prove that a
 * frame is visible, and a buffer has to outlive its copy. Tests therefore wait for the picture
 * itself, for a later frame on a second slot, or hold the raster thread at a gate.
 */
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/utsname.h>
#endif

#include <QSignalSpy>
#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

#include "host/support/qt_test_app.h"
#include "support/thread_gate.h"
#include "qrw_host/host.h"
#include "qrw_host/plugin_registrant.h"
#include "qrw_host_client/method_channel.h"
#include "qrw_host_client/standard_message_codec.h"
#include "qrw_host_client/standard_method_codec.h"

namespace qrw::pixel_surface {
namespace {

using namespace std::chrono_literals;
using host::Value;
using host::ValueMap;
using Bytes = std::vector<std::uint8_t>;

// An answer overwrites the whole struct, so value is set only on success, and code and message
// only on error.
struct Reply {
    std::string kind; // "success", "error", "notImplemented"; empty until answered
    Value value;
    std::string code;
    std::string message;
};

// Each callback holds its own reference to the reply, so an answer that comes after the caller
// stopped waiting still writes to live memory. Error details are dropped.
std::unique_ptr<host::MethodResult> recordInto(std::shared_ptr<Reply> reply)
{
    return std::make_unique<host::MethodResultFunctions>(
        [reply](const Value& v) {
            *reply = {"success", v, {}, {}};
        },
        [reply](const std::string& code, const std::string& message, const Value&) {
            *reply = {"error", {}, code, message};
        },
        [reply] {
            *reply = {"notImplemented", {}, {}, {}};
        });
}

// An empty list gives an empty map, not a null Value; the "register without id" case relies on
// that.
Value args(std::initializer_list<std::pair<const char*, Value>> items)
{
    ValueMap map;
    for (const auto& [key, value] : items)
        map.emplace(Value(key), value);
    return Value(std::move(map));
}

// Only the number crosses the channel, so the caller keeps ownership and must keep the memory
// alive while the plug-in may read it.
std::int64_t address(const void* p)
{
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
}

// RGBA pixels whose every byte tells the frame apart.
Bytes frame(std::size_t width, std::size_t height, std::uint8_t seed)
{
    Bytes pixels(width * height * 4);
    // With seed 0x11 the first bytes are 0x11, 0x1c and 0x0b. Both seeds of a pair are XORed with
    // the same value at a given position, so two frames of equal size and different seeds differ
    // in every byte, and a partly copied frame cannot pass for either.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(seed ^ (i * 13));
    return pixels;
}

// Pixel memory at an address below 2^31, which the codec sends as 32 bits.
class LowMemory {
public:
    explicit LowMemory(std::size_t size) : m_size(size)
    {
#if defined(_WIN32)
        // Windows has no MAP_32BIT: the first free 64 KiB step from 16 MiB up.
        constexpr std::uintptr_t kStep = 1 << 16;
        // VirtualAlloc answers null when the range at this address is taken, and the loop then
        // tries the next step. The bound keeps the whole block below 2^31, not just its start; if
        // nothing fits, data() stays null.
        for (std::uintptr_t at = 1 << 24; m_data == nullptr && at + size < (std::uintptr_t{1} << 31); at += kStep)
            m_data = ::VirtualAlloc(reinterpret_cast<void*>(at), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
        m_data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        // mmap reports failure with MAP_FAILED, not null. Turning it into null lets the destructor
        // and the callers of data() test for one value on both platforms.
        if (m_data == MAP_FAILED)
            m_data = nullptr;
#endif
    }
    ~LowMemory()
    {
#if defined(_WIN32)
        // MEM_RELEASE demands a size of 0 and frees the whole reservation, whereas munmap needs
        // the length, which is why m_size is kept.
        if (m_data != nullptr)
            ::VirtualFree(m_data, 0, MEM_RELEASE);
#else
        if (m_data != nullptr)
            ::munmap(m_data, m_size);
#endif
    }
    std::uint8_t* data() const { return static_cast<std::uint8_t*>(m_data); }

private:
    std::size_t m_size;
    // Has to start as null: the Windows search runs only while it is null.
    void* m_data = nullptr;
};

#if defined(_WIN32)
// Pixel memory at the top of the address space: under Wine the heap lies
// below 2^31 as well.
class TopMemory {
public:
    explicit TopMemory(std::size_t size)
        : m_data(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE))
    {}
    ~TopMemory()
    {
        if (m_data != nullptr)
            ::VirtualFree(m_data, 0, MEM_RELEASE);
    }
    std::uint8_t* data() const { return static_cast<std::uint8_t*>(m_data); }

private:
    void* m_data;
};
#endif

// The application's side of the channel, on a host that loaded the plug-in
// from the installation folder as a program does.
class PixelSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::test::testApplication();
        m_host = std::make_unique<host::Host>();
        host::PluginRegistrant::registerAll(*m_host, {"pixel_surface"});
        m_messenger = std::make_unique<host::BinaryMessenger>(m_host->messenger());
        m_channel = std::make_unique<host::MethodChannel>(*m_messenger, "pixel_surface");
    }
    // Takes things down in the reverse order of SetUp, as the channel was built on the messenger
    // and the messenger on the host. One test calls this itself before the framework does; the
    // second run finds empty pointers and does nothing.
    void TearDown() override
    {
        m_channel.reset();
        m_messenger.reset();
        m_host.reset();
    }

    // Does not wait: the reply may still be empty on return, and the caller has to pump until kind
    // is set.
    std::shared_ptr<Reply> send(const std::string& method, Value arguments)
    {
        auto reply = std::make_shared<Reply>();
        m_channel->invokeMethod(method, std::move(arguments), recordInto(reply));
        return reply;
    }
    // If no answer comes in time, the failure is recorded and an empty Reply is returned, so the
    // caller's check of kind fails too instead of hanging.
    Reply call(const std::string& method, Value arguments = Value())
    {
        const auto reply = send(method, std::move(arguments));
        EXPECT_TRUE(host::test::pumpUntil([&] { return !reply->kind.empty(); })) << method << " was never answered";
        return *reply;
    }
    // Sends bytes that are already encoded, past the channel's codec, so that a test can pick an
    // encoding the codec would not choose. The answer is decoded into the same Reply form as for
    // call().
    Reply callRaw(const Bytes& message)
    {
        auto reply = std::make_shared<Reply>();
        m_messenger->send("pixel_surface", message, [reply](std::span<const std::uint8_t> bytes) {
            auto result = recordInto(reply);
            host::StandardMethodCodec::decodeEnvelope(bytes, *result);
        });
        EXPECT_TRUE(host::test::pumpUntil([&] { return !reply->kind.empty(); }));
        return *reply;
    }
    // Answers -1 if the reply holds no integer. A failed registration is recorded but does not
    // stop the test.
    std::int64_t registerSlot(int slot)
    {
        const Reply r = call("RegisterTexture", args({{"id", Value(slot)}}));
        EXPECT_EQ(r.kind, "success") << r.code << " " << r.message;
        return r.value.integer().value_or(-1);
    }
    // Returns once the plug-in has answered, which can be before the raster thread has read the
    // pixels.
    Reply update(int slot, const void* pixels, int width, int height)
    {
        return call("UpdateFrame", args({{"id", Value(slot)},
                                         {"width", Value(width)},
                                         {"height", Value(height)},
                                         {"buffer", Value(address(pixels))}}));
    }
    // Looks once, without waiting. The expected bytes go through fromRgba first, so both sides are
    // compared in the host's own pixel form.
    bool shows(std::int64_t textureId, const std::uint8_t* pixels, std::size_t width, std::size_t height)
    {
        const auto image = m_host->textureImage(textureId);
        return image && image->width == width && image->height == height
               && image->pixels == host::TextureImage::fromRgba(pixels, width, height).pixels;
    }
    // Reads the given pixels again on every poll, so they must stay valid and unchanged until this
    // returns.
    void expectShows(std::int64_t textureId, const std::uint8_t* pixels, std::size_t width, std::size_t height)
    {
        EXPECT_TRUE(host::test::pumpUntil([&] { return shows(textureId, pixels, width, height); }));
    }

    // Members are destroyed last to first, so the host goes last here too, even if TearDown has
    // not emptied them.
    std::unique_ptr<host::Host> m_host;
    std::unique_ptr<host::BinaryMessenger> m_messenger;
    std::unique_ptr<host::MethodChannel> m_channel;
};

TEST_F(PixelSurfaceTest, AnswersTheChannelProtocol)
{
    const Bytes shown = frame(4, 2, 0x11);
    const Bytes other = frame(4, 2, 0x22);
    struct Case {
        const char* name;
        const char* method;
        Value arguments;
        std::string kind;
        std::string code;
        const Bytes* showsAfter; // what slot 3 shows once answered
    };
    const auto valid = [&](const Bytes& pixels, Value id) {
        return args({{"id", id}, {"width", Value(4)}, {"height", Value(2)}, {"buffer", Value(address(pixels.data()))}});
    };
    // Points at the second frame, so a bad height that was wrongly accepted could put other pixels
    // in slot 3 than the ones expected there.
    const auto withHeight = [&](Value height) {
        return args(
            {{"id", Value(3)}, {"width", Value(4)}, {"height", height}, {"buffer", Value(address(other.data()))}});
    };
    // The values beyond 32 bits are picked to catch silent narrowing: 2^32 + 3 cut to 32 bits is
    // 3, a registered slot, and 2^32 becomes 0. Ids 7 and 8 are never registered. "updateFrame"
    // differs from the real method only in its first letter, so names must match by case.
    const Case cases[] = {
        {"unknown id", "UpdateFrame", valid(other, Value(7)), "error", "-2", &shown},
        {"missing height", "UpdateFrame",
         args({{"id", Value(3)}, {"width", Value(4)}, {"buffer", Value(address(other.data()))}}), "error",
         "bad_arguments", &shown},
        {"text height", "UpdateFrame", withHeight(Value("2")), "error", "bad_arguments", &shown},
        // The error text quotes a few hundred bytes of it.
        {"megabyte text height", "UpdateFrame", withHeight(Value(std::string(1 << 20, '9'))), "error", "bad_arguments",
         &shown},
        {"double height", "UpdateFrame", withHeight(Value(2.0)), "error", "bad_arguments", &shown},
        {"negative height", "UpdateFrame", withHeight(Value(-2)), "error", "bad_arguments", &shown},
        {"height beyond 32 bits", "UpdateFrame", withHeight(Value(std::int64_t{1} << 32)), "error", "bad_arguments",
         &shown},
        {"id beyond 32 bits", "UpdateFrame", valid(other, Value((std::int64_t{1} << 32) + 3)), "error", "bad_arguments",
         &shown},
        {"buffer as text", "UpdateFrame",
         args({{"id", Value(3)}, {"width", Value(4)}, {"height", Value(2)}, {"buffer", Value("0x1000")}}), "error",
         "bad_arguments", &shown},
        {"arguments not a map", "UpdateFrame", Value(host::ValueList{Value(3)}), "error", "bad_arguments", &shown},
        {"register without id", "RegisterTexture", args({}), "error", "bad_arguments", &shown},
        {"unregister unknown id", "UnregisterTexture", args({{"id", Value(8)}}), "error", "-2", &shown},
        {"unregister with a text id", "UnregisterTexture", args({{"id", Value("3")}}), "error", "bad_arguments",
         &shown},
        {"unknown method", "updateFrame", valid(other, Value(3)), "notImplemented", "", &shown},
        {"valid update", "UpdateFrame", valid(other, Value(3)), "success", "", &other},
    };
    const std::int64_t textureId = registerSlot(3);
    // Raster jobs run in order: once slot 9 shows a fresh frame, whatever a
    // call queued before it has been copied.
    const std::int64_t barrierId = registerSlot(9);
    // Two frames take turns because slot 9 keeps showing the last one: with a single frame, the
    // wait in the second round would end at once and prove nothing.
    const Bytes barriers[2] = {frame(1, 1, 1), frame(1, 1, 2)};
    int turn = 0;
    // A failed ASSERT leaves only this lambda, not the test.
    const auto drainRaster = [&] {
        const Bytes& pixels = barriers[turn++ % 2];
        ASSERT_EQ(update(9, pixels.data(), 1, 1).kind, "success");
        expectShows(barrierId, pixels.data(), 1, 1);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the known frame back before each case, so that no case depends on what the one
        // before it left behind.
        ASSERT_EQ(update(3, shown.data(), 4, 2).kind, "success");
        expectShows(textureId, shown.data(), 4, 2);
        const Reply r = call(c.method, c.arguments);
        EXPECT_EQ(r.kind, c.kind) << r.code << " " << r.message;
        EXPECT_EQ(r.code, c.code) << r.message;
        EXPECT_LT(r.message.size(), 1000u);
        if (c.code == "-2") {
            EXPECT_EQ(r.message, "Texture was not found.");
        }
        // Has to come before the look at slot 3. Otherwise a copy queued by a call that was
        // refused could land after the check and go unseen.
        drainRaster();
        EXPECT_TRUE(shows(textureId, c.showsAfter->data(), 4, 2));
        // Registering a known slot answers its existing texture, so a different id here means the
        // case removed or remade the entry.
        EXPECT_EQ(registerSlot(3), textureId) << "the entry was replaced";
    }
}

TEST_F(PixelSurfaceTest, RegisteringTwiceAnswersTheSameTexture)
{
    const std::int64_t first = registerSlot(3);
    EXPECT_EQ(registerSlot(3), first);
    // Texture ids count up: one texture was made for slot 3, the next one is 4's.
    EXPECT_EQ(registerSlot(4), first + 1);
    // The lowest 32-bit value is a valid slot id, so negative ids are accepted although negative
    // heights are not.
    EXPECT_EQ(registerSlot(std::numeric_limits<std::int32_t>::min()), first + 2);
}

TEST_F(PixelSurfaceTest, AcceptsEitherIntegerWidth)
{
    const std::int64_t textureId = registerSlot(5);
    LowMemory low(4 * 4 * 4);
    ASSERT_NE(low.data(), nullptr);
    const Bytes pixels = frame(4, 4, 0x5a);
    std::memcpy(low.data(), pixels.data(), pixels.size());
    // Guards the test itself: at a higher address the codec would pick 64 bits and the 32-bit path
    // would go untested.
    ASSERT_LT(address(low.data()), std::int64_t{std::numeric_limits<std::int32_t>::max()});
    const Bytes highPixels = frame(4, 4, 0xa5);
#if defined(_WIN32)
    TopMemory top(highPixels.size());
    ASSERT_NE(top.data(), nullptr);
    std::memcpy(top.data(), highPixels.data(), highPixels.size());
    const std::uint8_t* high = top.data();
#else
    const std::uint8_t* high = highPixels.data();
#endif
    ASSERT_GT(address(high), std::int64_t{std::numeric_limits<std::int32_t>::max()});

    // 32-bit buffer, then 64-bit buffer, as the codec chooses them.
    EXPECT_EQ(update(5, low.data(), 4, 4).kind, "success");
    expectShows(textureId, low.data(), 4, 4);
    EXPECT_EQ(update(5, high, 4, 4).kind, "success");
    expectShows(textureId, high, 4, 4);

    // Every integer written in 64 bits, as another writer may send small values.
    Bytes message = host::StandardMessageCodec::encode(Value("UpdateFrame"));
    // Appends a key and an integer by hand, because the codec would write small values such as 5
    // in 32 bits. The old end is kept as an index, not a pointer, since resize may move the
    // storage.
    const auto wide = [&message](const char* key, std::int64_t v) {
        host::StandardMessageCodec::write(message, Value(key));
        message.push_back(0x04);
        const auto at = message.size();
        message.resize(at + 8);
        std::memcpy(message.data() + at, &v, 8);
    };
    message.insert(message.end(), {0x0C, 0x04});
    wide("id", 5);
    wide("width", 4);
    wide("height", 4);
    wide("buffer", address(low.data()));
    const Reply r = callRaw(message);
    EXPECT_EQ(r.kind, "success") << r.code << " " << r.message;
    // The slot showed the high buffer until now, so seeing the low one again proves that the
    // hand-written message caused a new copy.
    expectShows(textureId, low.data(), 4, 4);
}

TEST_F(PixelSurfaceTest, UnregisterAnswersFalseOnceThenNotFound)
{
    const std::int64_t textureId = registerSlot(2);
    const Bytes pixels = frame(2, 2, 1);
    ASSERT_EQ(update(2, pixels.data(), 2, 2).kind, "success");
    expectShows(textureId, pixels.data(), 2, 2);

    const Reply first = call("UnregisterTexture", args({{"id", Value(2)}}));
    EXPECT_EQ(first.kind, "success");
    // False is the value of a successful reply here, not a sign of failure; failure comes as an
    // error with code -2.
    EXPECT_EQ(first.value, Value(false));
    const Reply second = call("UnregisterTexture", args({{"id", Value(2)}}));
    EXPECT_EQ(second.code, "-2");
    EXPECT_EQ(second.message, "Texture was not found.");
    EXPECT_EQ(update(2, pixels.data(), 2, 2).code, "-2");
    EXPECT_EQ(m_host->textureImage(textureId), nullptr);
    // The slot can be registered again, as a new texture.
    EXPECT_GT(registerSlot(2), textureId);
}

TEST_F(PixelSurfaceTest, ATextureWithoutPixelsDrawsNothingAndHoldsNoLock)
{
    const std::int64_t textureId = registerSlot(0);
    const std::int64_t barrierId = registerSlot(9);
    // Must listen before the update is sent, or an early signal would be missed.
    QSignalSpy updated(m_host.get(), &host::Host::textureFrameUpdated);
    // A null buffer makes the raster thread ask for pixels that are not there.
    ASSERT_EQ(update(0, nullptr, 8, 8).kind, "success");
    const Bytes barrier = frame(1, 1, 7);
    ASSERT_EQ(update(9, barrier.data(), 1, 1).kind, "success");
    expectShows(barrierId, barrier.data(), 1, 1); // raster jobs run in order
    // Lets work still queued on the host run first, so that a late signal for the empty slot would
    // be counted below.
    m_host->runPendingTasks();
    EXPECT_EQ(m_host->textureImage(textureId), nullptr);
    // Slot 9 rightly signals its own frame, so the ids are compared instead of expecting no
    // signals.
    for (const auto& signal : updated)
        EXPECT_NE(signal.at(0).toLongLong(), textureId) << "an empty copy was shown";

    const Bytes pixels = frame(2, 1, 3);
    // This would hang on the entry lock if the empty copy had kept it.
    ASSERT_EQ(update(0, pixels.data(), 2, 1).kind, "success");
    expectShows(textureId, pixels.data(), 2, 1);
}

TEST_F(PixelSurfaceTest, AReplacedFrameIsAnsweredOnlyAfterTheCopyOfThePreviousOne)
{
    const std::int64_t textureId = registerSlot(0);
    const Bytes a = frame(64, 32, 0xaa);
    const Bytes b = frame(64, 32, 0xbb);
    qrw::test::ThreadGate gate;
    // The probe stops the raster thread at the gate, which keeps the copy of the first buffer
    // unfinished for as long as the test wants.
    m_host->setRasterProbe([&](std::int64_t) { gate.hold(); });
    ASSERT_EQ(update(0, a.data(), 64, 32).kind, "success");
    ASSERT_TRUE(gate.waitReached());

    std::atomic<bool> copyDone{false};
    // Opening the gate needs another thread, as this one may be blocked in the update or busy
    // pumping. The flag is set before the gate opens, so whatever had to wait for the gate finds
    // it true.
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        copyDone = true;
        gate.open();
    });
    const auto reply = send(
        "UpdateFrame",
        args({{"id", Value(0)}, {"width", Value(64)}, {"height", Value(32)}, {"buffer", Value(address(b.data()))}}));
    bool doneWhenAnswered = false;
    EXPECT_TRUE(host::test::pumpUntil([&] {
        if (reply->kind.empty())
            return false;
        // Sampled in the same poll that first sees the answer. A reply after 5 ms would read
        // false, as the flag is set only after 100 ms; reading it after the join would give true
        // in either case.
        doneWhenAnswered = copyDone.load();
        return true;
    }));
    releaser.join();
    EXPECT_EQ(reply->kind, "success");
    EXPECT_TRUE(doneWhenAnswered) << "UpdateFrame was answered while the previous buffer was still being read";
    expectShows(textureId, b.data(), 64, 32);
    // The probe refers to the local gate, so it is removed before the gate goes out of scope.
    m_host->setRasterProbe({});
}

TEST_F(PixelSurfaceTest, AnEntryOutlivesItsUnregistrationUntilTheCopyEnds)
{
    registerSlot(1);
    const Bytes a = frame(16, 16, 1);
    qrw::test::ThreadGate gate;
    m_host->setRasterProbe([&](std::int64_t) { gate.hold(); });
    ASSERT_EQ(update(1, a.data(), 16, 16).kind, "success");
    ASSERT_TRUE(gate.waitReached());
    // Answered at once, while the raster thread still holds the entry's lock;
    // the entry itself must live on until the copy has let go of it.
    const Reply r = call("UnregisterTexture", args({{"id", Value(1)}}));
    EXPECT_EQ(r.value, Value(false));
    // Opened only after the reply has come: if unregistering waited for the copy, call() would run
    // into its time limit, as nothing else opens the gate.
    gate.open();
    // Shutting down right behind it must wait for the same copy.
    registerSlot(2);
    ASSERT_EQ(update(2, a.data(), 16, 16).kind, "success");
    // Called here and not left to the framework, because the raster thread may still use the
    // pixels and the gate, and both are gone once the test body ends.
    TearDown();
}

TEST_F(PixelSurfaceTest, GetPlatformVersionNamesTheSystem)
{
#if defined(_WIN32)
    // The program's manifest names Windows 10, as the application's does.
    const std::string expected = "Windows 10+";
#else
    utsname name{};
    ASSERT_EQ(::uname(&name), 0);
    // Takes the release from the running kernel, so the expected text fits whichever machine runs
    // the test.
    const std::string expected = std::string("Linux ") + name.release;
#endif
    const Reply r = call("getPlatformVersion");
    EXPECT_EQ(r.kind, "success");
    EXPECT_EQ(r.value, Value(expected));
}

} // namespace
} // namespace qrw::pixel_surface

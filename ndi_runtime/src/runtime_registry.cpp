/*
 * Keeps the table of live finders, receivers and outstanding frames behind the opaque handles
 * given to callers. Adding an object issues a handle, and each later use looks it up again; a
 * handle that isn't found ends in fatalError with the name of the calling function. Frames are
 * keyed by their data address and must be released while their receiver is still registered. One
 * mutex guards all the tables and the handle counter. Work on a receiver's spare memory is done
 * after that mutex is released.
 */
#include "runtime_registry.h"

#include <fmt/format.h>

#include "fatal_error.h"

namespace qrw::ndi {

namespace {

// Handle n is handleBase + n * handleStride: never dereferenced, never reused.
constexpr std::uintptr_t kHandleBase = 0x4e440000000;
constexpr std::uintptr_t handleStride = 0x10;

// 0x and lower-case hex on every platform (printf's %p has no 0x on Windows).
std::string pointerText(const void* p)
{
    return fmt::format("{}", p);
}

const char* kindName(FrameKind kind)
{
    return kind == FrameKind::video ? "video" : "metadata";
}

} // namespace

RuntimeRegistry& RuntimeRegistry::instance()
{
    // Created at the first call; the language makes that safe when several threads call at once.
    static RuntimeRegistry registry;
    return registry;
}

// The caller holds m_mutex. Counting up first makes the first handle 0x4e440000010, so the base
// itself is never issued.
void* RuntimeRegistry::nextHandle()
{
    ++m_handlesIssued;
    return reinterpret_cast<void*>(kHandleBase + m_handlesIssued * handleStride);
}

// Called with m_mutex held, since it reads m_handlesIssued. It never returns, which is why callers
// can use their iterator straight after the check.
void RuntimeRegistry::deadHandle(void* handle, const char* kind, const char* function)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // With two handles issued, base + 0x20 counts as issued, while base + 0x30 is too high and
    // base + 0x18 is off the stride. The first comparison keeps the unsigned subtraction from
    // wrapping for values below the base.
    const bool issued = value > kHandleBase && (value - kHandleBase) % handleStride == 0
                        && (value - kHandleBase) / handleStride <= m_handlesIssued;
    fatalError(function, std::string(kind) + " handle " + pointerText(handle)
                             + (issued ? " was already destroyed" : " was never created"));
}

template <typename T>
void* RuntimeRegistry::addLive(Live<T>& live, std::shared_ptr<T> object)
{
    std::lock_guard lock(m_mutex);
    void* handle = nextHandle();
    live.emplace(handle, std::move(object));
    return handle;
}

// Hands out a shared pointer, so the object lives through the caller's use of it even if another
// thread removes the handle meanwhile.
template <typename T>
std::shared_ptr<T> RuntimeRegistry::findLive(Live<T>& live, void* handle, const char* kind, const char* function)
{
    std::lock_guard lock(m_mutex);
    const auto it = live.find(handle);
    if (it == live.end())
        deadHandle(handle, kind, function);
    return it->second;
}

template <typename T>
std::shared_ptr<T> RuntimeRegistry::removeLive(Live<T>& live, void* handle, const char* kind, const char* function)
{
    std::lock_guard lock(m_mutex);
    const auto it = live.find(handle);
    if (it == live.end())
        deadHandle(handle, kind, function);
    // Moved out before the erase, so the table never drops the last reference: the object's
    // destructor runs in the caller, outside m_mutex.
    auto object = std::move(it->second);
    live.erase(it);
    return object;
}

void* RuntimeRegistry::addFinder(std::shared_ptr<Finder> finder)
{
    return addLive(m_finders, std::move(finder));
}

std::shared_ptr<Finder> RuntimeRegistry::finder(void* handle, const char* function)
{
    return findLive(m_finders, handle, "finder", function);
}

std::shared_ptr<Finder> RuntimeRegistry::removeFinder(void* handle, const char* function)
{
    return removeLive(m_finders, handle, "finder", function);
}

void* RuntimeRegistry::addReceiver(std::shared_ptr<Receiver> receiver)
{
    return addLive(m_receivers, std::move(receiver));
}

std::shared_ptr<Receiver> RuntimeRegistry::receiver(void* handle, const char* function)
{
    return findLive(m_receivers, handle, "receiver", function);
}

std::shared_ptr<Receiver> RuntimeRegistry::removeReceiver(void* handle, const char* function)
{
    return removeLive(m_receivers, handle, "receiver", function);
}

void RuntimeRegistry::addFrame(FrameKind kind, void* receiverHandle, std::unique_ptr<std::uint8_t[]> bytes,
                               std::size_t byteCount)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_receivers.find(receiverHandle);
    // The name is copied because the report of leaks may need it after the receiver is gone. The
    // receiver may even have been removed while this frame was being drawn, hence the fallback
    // text.
    std::string name = it != m_receivers.end() ? it->second->name() : "(destroyed receiver)";
    // Read before the move below, which leaves `bytes` null.
    const void* key = bytes.get();
    m_frames.emplace(key, Frame{kind, receiverHandle, std::move(name), std::move(bytes), byteCount});
}

// Checks the handle first, then that the address is an outstanding frame of this kind, then that
// it belongs to this receiver. Nothing is changed until all three hold.
void RuntimeRegistry::releaseFrame(FrameKind kind, void* receiverHandle, const void* data, const char* function)
{
    // Declared outside the locked block, so that metadata memory is freed at the end of the
    // function, after the mutex is released.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t byteCount = 0;
    std::shared_ptr<Receiver> receiver;
    {
        std::lock_guard lock(m_mutex);
        const auto owner = m_receivers.find(receiverHandle);
        if (owner == m_receivers.end()) {
            deadHandle(receiverHandle, "receiver", function);
        }
        const auto it = m_frames.find(data);
        if (it == m_frames.end() || it->second.kind != kind) {
            fatalError(function, std::string("data ") + pointerText(data) + " is not an outstanding " + kindName(kind)
                                     + " frame (freed twice, or never captured)");
        }
        if (it->second.receiverHandle != receiverHandle) {
            fatalError(function,
                       std::string(kindName(kind)) + " frame " + pointerText(data) + " belongs to another receiver");
        }
        bytes = std::move(it->second.bytes);
        byteCount = it->second.byteCount;
        m_frames.erase(it);
        if (kind == FrameKind::video) {
            // This reference keeps the receiver alive for the call below, even if its handle is
            // removed as soon as the lock is gone.
            receiver = owner->second;
        }
    }
    if (receiver) {
        receiver->keepVideoBytes(std::move(bytes), byteCount);
    }
}

void RuntimeRegistry::checkNothingOutstanding(const char* function)
{
    std::lock_guard lock(m_mutex);
    std::string leaks;
    auto add = [&](const std::string& item) { leaks += (leaks.empty() ? "" : ", ") + item; };
    if (!m_finders.empty())
        add(std::to_string(m_finders.size()) + " finder(s) not destroyed");
    for (const auto& [handle, receiver] : m_receivers) {
        add("receiver \"" + receiver->name() + "\" not destroyed");
    }
    // Groups equal frames so that a long leak stays readable: three unfreed video frames of
    // receiver "A" give one item, `3 video frame(s) of receiver "A" not freed`.
    std::map<std::string, std::size_t> frames;
    for (const auto& [data, frame] : m_frames) {
        ++frames[std::string(kindName(frame.kind)) + " frame(s) of receiver \"" + frame.receiverName + "\" not freed"];
    }
    for (const auto& [what, count] : frames)
        add(std::to_string(count) + " " + what);
    if (!leaks.empty())
        fatalError(function, "still outstanding: " + leaks);
}

} // namespace qrw::ndi

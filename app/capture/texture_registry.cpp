/*
 * Keeps a list of texture slots in step with a plug-in by sending it asynchronous calls and
 * changing the slots when the answers arrive. Registration and unregistration run as chains in
 * which the answer for one slot starts the call for the next. A frame's pixels travel as an
 * address: the size goes into the slot's notifier when the update is sent, the buffer only when it
 * is answered, and the buffer it replaces is then released after a delay. Callbacks that use the
 * registry hold a weak pointer to m_alive and test it first. Nothing is locked, so calls and
 * answers must share one thread.
 */
#include "texture_registry.h"

#include "app_logger.h"
#include "native_buffer.h"
#include "texture_slot_view.h"

#include <qrw_host_client/method_result.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace qrw {

namespace {

// The application object outlives every registry, so the timer always fires.
// Windows' timers (under Wine too) fire precise timers up to a tick early: the
// deadline is checked against the steady clock and the timer armed again for
// what is left, so a buffer is never released before the host is done with it.
void releaseAt(std::chrono::steady_clock::time_point deadline, std::function<void(std::uint8_t*)> release,
               std::uint8_t* buffer)
{
    // Rounding up keeps a rest of 0.3 ms at 1 ms; rounding down would make it 0 and release the
    // buffer before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
        release(buffer);
        return;
    }
    // The timer carries its own copy of the release function and nothing of the registry, so a
    // pending release still runs after the registry is destroyed.
    QTimer::singleShot(left, Qt::PreciseTimer, QCoreApplication::instance(),
                       [deadline, release = std::move(release), buffer]() mutable {
                           releaseAt(deadline, std::move(release), buffer);
                       });
}

// These names go over the channel as they stand and must match what the plug-in answers to. The
// log texts spell them out separately, so a renamed call needs both changed.
constexpr const char* kRegisterTexture = "RegisterTexture";
constexpr const char* kUpdateFrame = "UpdateFrame";
constexpr const char* kUnregisterTexture = "UnregisterTexture";

std::unique_ptr<TextureRegistry>& current()
{
    // Empty until registerAll fills it, which is why instance() can return null.
    static std::unique_ptr<TextureRegistry> registry;
    return registry;
}

host::Value idArguments(int slot)
{
    host::ValueMap map;
    map.emplace(host::Value("id"), host::Value(slot));
    return host::Value(std::move(map));
}

// One answer handler for success and for both kinds of failure.
std::unique_ptr<host::MethodResult> answer(std::function<void(const host::Value&)> success,
                                           std::function<void(const std::string&)> failure)
{
    // The error's code and message are joined, so "busy" and "try later" reach failure as "busy:
    // try later"; the third value, the details, is dropped.
    return std::make_unique<host::MethodResultFunctions>(
        std::move(success),
        [failure](const std::string& code, const std::string& message, const host::Value&) {
            failure(code + ": " + message);
        },
        [failure] { failure("not implemented"); });
}

} // namespace

// An empty release is replaced by releaseNativeBuffer here, so m_release can be called without a
// check everywhere else.
TextureRegistry::TextureRegistry(host::MethodChannel& channel, host::Host* host, Release release)
    : m_channel(channel), m_host(host), m_release(release ? std::move(release) : Release(&releaseNativeBuffer))
{}

// Callbacks test whether their weak pointer still locks, not the value of the flag; it expires
// when m_alive is destroyed with the other members. Slot buffers are raw pointers, released by
// unregisterFrom and not here.
TextureRegistry::~TextureRegistry()
{
    *m_alive = false;
}

TextureRegistry* TextureRegistry::instance()
{
    return current().get();
}

void TextureRegistry::registerAll(host::MethodChannel& channel, host::Host* host, std::function<void(bool)> done,
                                  Failure failed, Release release)
{
    // The assignment destroys a previous registry, whose outstanding answers then find their weak
    // pointer expired. The new one is visible through instance() at once, while slot() stays null
    // for a slot until its registration is answered.
    current() = std::make_unique<TextureRegistry>(channel, host, std::move(release));
    current()->registerFrom(0, true, std::move(done), std::move(failed));
}

// allNew gathers the results along the chain: if slot 3 was already present, it turns false there
// and stays false up to the final done(false). After a failure the next step is not started, so
// done is not called, and the slots registered before it stay registered.
void TextureRegistry::registerFrom(int slot, bool allNew, std::function<void(bool)> done, Failure failed)
{
    if (slot >= kSlotCount) {
        if (done) {
            done(allNew);
        }
        return;
    }
    registerSlot(
        slot,
        [this, alive = std::weak_ptr<bool>(m_alive), slot, allNew, done, failed](bool added) {
            // The raw this may be used only after the weak pointer has locked.
            if (alive.lock()) {
                registerFrom(slot + 1, allNew && added, done, failed);
            }
        },
        failed);
}

void TextureRegistry::registerSlot(int slot, std::function<void(bool)> done, Failure failed)
{
    if (this->slot(slot) != nullptr) {
        if (done) {
            done(false);
        }
        return;
    }
    registerTexture(
        slot,
        [this, alive = std::weak_ptr<bool>(m_alive), slot, done](std::int64_t textureId) {
            if (!alive.lock()) {
                return;
            }
            // Checked again because two registrations of one slot can be under way together. The
            // first answer creates the entry; the second leaves it alone, so pointers to its
            // notifier stay valid, and still reports true.
            if (this->slot(slot) == nullptr) {
                // The notifier lives on the heap, so pointers from slot() survive when the vector
                // grows and moves its entries. Size and buffer start empty until updateFrame fills
                // them.
                m_entries.push_back(
                    {slot, std::make_unique<TextureSlotNotifier>(TextureSlot{textureId, 0, 0, nullptr})});
            }
            if (done) {
                done(true);
            }
        },
        std::move(failed));
}

void TextureRegistry::registerTexture(int slot, std::function<void(std::int64_t)> done, Failure failed)
{
    const auto fail = [failed, slot](const std::string& error) {
        if (failed) {
            failed("RegisterTexture of slot " + std::to_string(slot) + " failed: " + error);
        }
    };
    m_channel.invokeMethod(kRegisterTexture, idArguments(slot),
                           answer(
                               [done, fail](const host::Value& value) {
                                   const auto textureId = value.integer();
                                   // An answer of another type counts as a failure: done is not
                                   // called, and registerSlot therefore adds no entry.
                                   if (!textureId) {
                                       fail("the answer " + host::describe(value) + " is no integer");
                                       return;
                                   }
                                   if (done) {
                                       done(*textureId);
                                   }
                               },
                               fail));
}

void TextureRegistry::releaseLater(std::uint8_t* buffer) const
{
    // The first answered update of a slot replaces no buffer, so null is normal here.
    if (buffer == nullptr) {
        return;
    }
    releaseAt(std::chrono::steady_clock::now() + kReleaseDelay, m_release, buffer);
}

// done means that the update is finished, not that it succeeded: it also runs after an error, and
// for an unregistered slot it runs before this call returns.
void TextureRegistry::updateFrame(int slot, std::uint8_t* buffer, std::int32_t width, std::int32_t height,
                                  std::function<void()> done)
{
    TextureSlotNotifier* notifier = this->slot(slot);
    if (notifier == nullptr) {
        m_release(buffer);
        if (done) {
            done();
        }
        return;
    }
    // Views take the new size before the new frame is shown.
    notifier->replace(notifier->read().copyWith(width, height));

    host::ValueMap arguments;
    arguments.emplace(host::Value("id"), host::Value(slot));
    arguments.emplace(host::Value("width"), host::Value(width));
    arguments.emplace(host::Value("height"), host::Value(height));
    // Only the address is sent, so the pixels must stay in place for as long as the plug-in may
    // read them.
    arguments.emplace(host::Value("buffer"),
                      host::Value(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(buffer))));

    const auto alive = std::weak_ptr<bool>(m_alive);
    // With buffers A and then B sent, A's answer puts A in the slot, and B's answer schedules A's
    // release and puts B there. If B fails, B is released at once and A stays in the slot.
    m_channel.invokeMethod(kUpdateFrame, host::Value(std::move(arguments)),
                           answer(
                               [this, alive, slot, buffer, done](const host::Value&) {
                                   if (alive.lock()) {
                                       // The slot is looked up again because it may have been
                                       // unregistered while the update was under way.
                                       if (TextureSlotNotifier* current = this->slot(slot)) {
                                           // Answers come in call order: this is the previous answered update's buffer.
                                           releaseLater(current->read().buffer);
                                           // The size stays that of the newest update sent.
                                           const TextureSlot now = current->read();
                                           // If A was sent at 1920 x 1080 and B at 1280 x 720
                                           // before A's answer, that answer stores A beside 1280 x
                                           // 720, because copying the size from the call would
                                           // undo the newer one.
                                           current->replace(now.copyWith(now.width, now.height, buffer));
                                       }
                                   }
                                   if (done) {
                                       done();
                                   }
                               },
                               [release = m_release, buffer, slot, done](const std::string& error) {
                                   // The plug-in did not take the buffer, so nothing reads it.
                                   release(buffer);
                                   logError("UpdateFrame of slot " + std::to_string(slot) + " failed: " + error,
                                            LogServices::textures);
                                   if (done) {
                                       done();
                                   }
                               }));
}

void TextureRegistry::clearLiveImages(std::function<void()> done)
{
    // The count starts at 1 for the loop itself, so done cannot run before all updates are sent.
    // With three images to clear it rises to 4, the finish() after the loop makes it 3, and the
    // three answers bring it to 0. With none, done runs before this function returns.
    auto remaining = std::make_shared<int>(1);
    auto finish = [remaining, done = std::move(done)] {
        if (--*remaining == 0 && done) {
            done();
        }
    };
    for (int slot = 0; slot < kSlotCount; slot += 2) {
        const TextureSlotNotifier* notifier = this->slot(slot);
        // The size is set when an update is sent: one still on its way is cleared too.
        if (notifier == nullptr || notifier->read().width <= 0 || notifier->read().height <= 0) {
            continue;
        }
        const TextureSlot shown = notifier->read();
        // Widened before multiplying, because 30000 x 30000 x 4 is 3,600,000,000 and overflows a
        // 32-bit integer. A 1920 x 1080 image takes 8,294,400 bytes.
        const auto bytes = static_cast<std::size_t>(shown.width) * static_cast<std::size_t>(shown.height) * 4;
        std::uint8_t* empty = allocateNativeBuffer(bytes);
        // Without memory the slot keeps its old image and is not counted, so done still comes.
        if (empty == nullptr) {
            continue;
        }
        std::memset(empty, 0, bytes);
        // Counted before the call, since finish belongs to that update from then on.
        ++*remaining;
        updateFrame(slot, empty, shown.width, shown.height, finish);
    }
    finish();
}

// The bound ends only the waiting, not the chain: while the registry lives, a late answer still
// leads on to the next slot, and the last step still releases the buffers.
void TextureRegistry::unregisterAll(std::function<void()> done, std::chrono::milliseconds bound)
{
    std::vector<int> slotOrder;
    for (const Entry& entry : m_entries) {
        slotOrder.push_back(entry.slot);
    }
    // Whichever comes first, the last answer or the bound, completes; the other finds `done` gone.
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    const auto finish = [once] {
        // The exchange empties the shared function before calling it, so a second completion finds
        // nothing, even one that arrives during the call.
        if (auto call = std::exchange(*once, {})) {
            call();
        }
    };
    // Captures no this, so the timer may fire after the registry is gone.
    QTimer::singleShot(bound, QCoreApplication::instance(), [once, bound] {
        if (auto call = std::exchange(*once, {})) {
            // Unanswered slots keep their buffers: the plug-in may still read them.
            logWarning("The texture slots were not all unregistered within " + std::to_string(bound.count())
                           + " ms; shutting down without them.",
                       LogServices::textures);
            call();
        }
    });
    unregisterFrom(0, std::move(slotOrder), finish);
}

void TextureRegistry::unregisterFrom(std::size_t position, std::vector<int> slotOrder, std::function<void()> done)
{
    // With no slots registered, the first call lands here directly and done runs before
    // unregisterAll returns.
    if (position >= slotOrder.size()) {
        // Every slot's unregistration has completed, so nothing reads the
        // buffers they still show: they go with their slots.
        for (const Entry& entry : m_entries) {
            if (std::uint8_t* buffer = entry.notifier->read().buffer) {
                m_release(buffer);
            }
        }
        // Destroys the notifiers, so pointers obtained from slot() must not be used after this.
        m_entries.clear();
        if (done) {
            done();
        }
        return;
    }
    const int slot = slotOrder[position];
    unregisterTexture(slot, [this, alive = std::weak_ptr<bool>(m_alive), position, slotOrder, done]() mutable {
        if (alive.lock()) {
            unregisterFrom(position + 1, std::move(slotOrder), std::move(done));
        }
    });
}

// A failure is logged and then completes like a success, so one slot the plug-in rejects does not
// stop the chain.
void TextureRegistry::unregisterTexture(int slot, std::function<void()> done)
{
    const auto finish = [done] {
        if (done) {
            done();
        }
    };
    m_channel.invokeMethod(kUnregisterTexture, idArguments(slot),
                           answer([finish](const host::Value&) { finish(); },
                                  [finish, slot](const std::string& error) {
                                      logWarning("UnregisterTexture of slot " + std::to_string(slot)
                                                     + " failed: " + error,
                                                 LogServices::textures);
                                      finish();
                                  }));
}

TextureSlotNotifier* TextureRegistry::slot(int slot)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [slot](const Entry& e) { return e.slot == slot; });
    return it != m_entries.end() ? it->notifier.get() : nullptr;
}

std::unique_ptr<QWidget> TextureRegistry::textureView(int slot, host::FilterQuality quality, QWidget* parent)
{
    TextureSlotNotifier* notifier = this->slot(slot);
    // A view needs both the host to draw with and the notifier to read its texture id and size
    // from, so a missing one throws instead of giving an empty view.
    if (notifier == nullptr || m_host == nullptr) {
        throw std::logic_error("A texture view of slot " + std::to_string(slot) + " without a registered slot");
    }
    return std::make_unique<TextureSlotView>(*m_host, *notifier, quality, parent);
}

} // namespace qrw

#pragma once

#include "texture_slot.h"

#include <qrw_host/filter_quality.h>
#include <qrw_host_client/method_channel.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace qrw::host {
class Host;
} // namespace qrw::host

namespace qrw {

// The application's twenty texture slots, served by the plug-in over the
// channel "pixel_surface". Even slots show the live images of the render
// pipeline, the odd slot above each shows the same image of the selected
// still. A slot owns the buffer it shows from the moment its update is
// answered, and releases it 20 ms after the answer to the update that
// replaced it: the plug-in no longer reads a replaced buffer once that
// update is answered, the delay is margin. UI thread only; the plug-in calls
// are asynchronous and complete from the event loop.
class TextureRegistry {
public:
    static constexpr int kSlotCount = 20;
    static constexpr std::chrono::milliseconds kReleaseDelay{20};

    // The live slot of each image; the still slot is the one above it.
    static constexpr int kPictureSlot = 0;
    static constexpr int kFalseColorSlot = 2;
    static constexpr int kLumaSlot = 4;
    static constexpr int kRgbOverlaySlot = 6;
    static constexpr int kRgbParadeSlot = 8;
    static constexpr int kVectorscopeSlot = 10;
    static constexpr int kYuvParadeSlot = 12;
    static constexpr int kRgbBlackLevelSlot = 14;
    static constexpr int kChromaticitySlot = 16;
    static constexpr int kDiamondSlot = 18;

    using Failure = std::function<void(const std::string& error)>;
    // How a buffer the slots no longer need goes back; releaseNativeBuffer by default.
    using Release = std::function<void(std::uint8_t* buffer)>;

    // `host` draws the slot views; it may be null where no view is built.
    TextureRegistry(host::MethodChannel& channel, host::Host* host, Release release = {});
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;
    ~TextureRegistry();

    // The registry registerAll set last, or null.
    static TextureRegistry* instance();

    // Makes a new registry the instance and registers slots 0 to 19 in order,
    // each after the previous answer. `done` gets false when any slot was
    // already present; a failed registration ends the sequence in `failed`.
    static void registerAll(host::MethodChannel& channel, host::Host* host, std::function<void(bool)> done,
                            Failure failed, Release release = {});

    // False at once when the slot is present; otherwise true once registered.
    void registerSlot(int slot, std::function<void(bool)> done, Failure failed);
    // "RegisterTexture" for the slot; the answer must be an integer.
    void registerTexture(int slot, std::function<void(std::int64_t textureId)> done, Failure failed);

    // Hands `buffer` (width x height RGBA, allocated with
    // allocateNativeBuffer) to the slot; the slot owns it from now on. An
    // unregistered slot releases it at once and sends nothing.
    void updateFrame(int slot, std::uint8_t* buffer, std::int32_t width, std::int32_t height,
                     std::function<void()> done = {});

    // Replaces the image of every live (even) slot that shows one with a
    // transparent one of the same size, so that a new source shows nothing
    // of the source before it; the still slots keep theirs. `done` after the
    // last answer.
    void clearLiveImages(std::function<void()> done = {});

    // How long the shutdown waits for the plug-in's answers.
    static constexpr std::chrono::milliseconds kUnregisterTimeout{2000};

    // "UnregisterTexture" for every slot in slot order, then an empty map;
    // `done` after the last answer, or after `bound` when an answer is still
    // missing (logged; those slots keep their buffers).
    void unregisterAll(std::function<void()> done, std::chrono::milliseconds bound = kUnregisterTimeout);
    void unregisterTexture(int slot, std::function<void()> done);

    // The slot's notifier, or null when the slot is not registered.
    TextureSlotNotifier* slot(int slot);
    // The host that draws the slots' textures; null where no view is built.
    host::Host* host() const { return m_host; }

    // A view of exactly the slot's frame size showing its texture, rebuilt on
    // every change of the slot. The slot must be registered.
    std::unique_ptr<QWidget> textureView(int slot, host::FilterQuality quality = host::FilterQuality::low,
                                         QWidget* parent = nullptr);

private:
    struct Entry {
        int slot;
        std::unique_ptr<TextureSlotNotifier> notifier;
    };

    void registerFrom(int slot, bool allNew, std::function<void(bool)> done, Failure failed);
    void unregisterFrom(std::size_t position, std::vector<int> slotOrder, std::function<void()> done);
    void releaseLater(std::uint8_t* buffer) const;

    host::MethodChannel& m_channel;
    host::Host* m_host;
    Release m_release;
    std::vector<Entry> m_entries;
    // Answers that arrive after the registry is gone touch nothing of it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qrw

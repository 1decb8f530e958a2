#pragma once

#include "app_settings.h"
#include "ndi_service.h"
#include "state_holder.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qrw {

struct DeckLinkDevice {
    std::string name;
    std::string model;
    int index = 0;
    bool operator==(const DeckLinkDevice&) const = default;
};

struct DeckLinkSource {
    DeckLinkDevice device;
    bool operator==(const DeckLinkSource&) const = default;
};

struct CameraDevice {
    std::string name;
    bool operator==(const CameraDevice&) const = default;
};

struct CameraSource {
    CameraDevice device;
    bool operator==(const CameraSource&) const = default;
};

using CaptureSource = std::variant<NdiSource, DeckLinkSource, CameraSource>;

std::string captureSourceName(const CaptureSource& source);
// "NDI®\uFE0F", "DeckLink", "Camera"; "Unknown" for none.
std::string captureSourceKindText(const std::optional<CaptureSource>& source);
// "NDI", "DeckLink", "Camera"; "Unknown" for none.
std::string captureSourceReportText(const std::optional<CaptureSource>& source);

StateHolder<std::optional<CaptureSource>>& currentSourceProvider();

// Camera capture is not part of this system: an empty list, nothing to stop.
class CameraService {
public:
    static CameraService& instance();
    const std::vector<CameraDevice>& devices() const { return m_devices; }
    void getSingleFrame(const NdiService::SingleFrameDone& done) { done(std::nullopt); }
    void stop(const std::function<void()>& done) { done(); }
    void refresh(const std::function<void()>& done) { done(); }

private:
    std::vector<CameraDevice> m_devices;
};

// DeckLink capture is not part of this system: no devices, no worker port,
// so every send does nothing.
class DeckLinkService {
public:
    static DeckLinkService& instance();
    const std::vector<DeckLinkSource>& devices() const { return m_devices; }
    void send(const WorkerMessage& message);
    void sendMask(const MaskRect& rect, bool active);
    void sendZebra(double threshold);
    void sendPeaking(bool enabled, qrw_rocl_edge_detection_method_e method, std::uint32_t argb, double threshold,
                     double gain);
    void sendColorSpaceOverride(qrw_rocl_colorspace_e colorSpace);
    void getSingleFrame(const NdiService::SingleFrameDone& done);
    void stop(const std::function<void()>& done) { done(); }
    void setFrameListener(const NdiService::FrameCallback&) {}

private:
    std::vector<DeckLinkSource> m_devices;
    std::optional<SendPort> m_workerPort;
};

// Opens and stops sources. Operations run one after the other: an opening
// that starts while a stop is still polling waits for it. A source whose
// video worker ends by itself is stopped as the user would stop it, so the
// views show no running source and the selector opens it again. UI thread.
class SourceOpener {
public:
    struct Mask {
        MaskRect rect;
        bool active = false;
    };
    using MaskReader = std::function<Mask()>;
    using MetadataCallback = NdiService::MetadataCallback;

    SourceOpener(NdiService& ndi, MaskReader readMask, MetadataCallback onMetadata = {});
    ~SourceOpener();
    SourceOpener(const SourceOpener&) = delete;
    SourceOpener& operator=(const SourceOpener&) = delete;

    void openSource(bool stop, std::optional<int> ndiIndex, std::optional<int> cameraIndex,
                    std::optional<int> deckLinkIndex, std::function<void()> done = {});
    void openNdiSource(int index, std::function<void()> done = {});
    void openDeckLinkSource(int index, std::function<void()> done = {});
    void stopAllSources(std::function<void()> done = {});
    bool busy() const { return m_running; }

    // Rebuilds the root view after a stop; set by the shell.
    void setRebuild(std::function<void()> rebuild) { m_rebuild = std::move(rebuild); }
    // Empties the live images (the texture slots) when another source opens,
    // once the old workers have ended; set by the shell.
    void setClearLiveImages(std::function<void()> clear) { m_clearLiveImages = std::move(clear); }

private:
    using Step = std::function<void(std::function<void()>)>;
    void enqueue(Step step, std::function<void()> done);
    void runNext();
    void stopCaptureServices(std::function<void()> done);
    void doOpenNdi(int index, std::function<void()> done);
    void doStopAll(std::function<void()> done);

    NdiService& m_ndi;
    MaskReader m_readMask;
    MetadataCallback m_onMetadata;
    std::function<void()> m_rebuild;
    std::function<void()> m_clearLiveImages;
    std::deque<std::pair<Step, std::function<void()>>> m_queue;
    bool m_running = false;
};

void broadcastMask(NdiService& ndi, const MaskRect& rect, bool active);
void broadcastZebra(NdiService& ndi, double threshold);
void broadcastPeaking(NdiService& ndi, bool enabled, qrw_rocl_edge_detection_method_e method, std::uint32_t argb,
                      double threshold, double gain);
void broadcastColorSpaceOverride(NdiService& ndi, qrw_rocl_colorspace_e colorSpace);
// The waveform kinds the video worker renders from its next frame on, as the
// set message it accepts; a kind given twice is sent once.
WorkerMessage scopeSetMessage(const std::vector<ScopeTypes>& kinds);
void broadcastScopeSet(NdiService& ndi, const std::vector<ScopeTypes>& kinds);
// The square-scope kind the video worker renders from its next frame on.
WorkerMessage squareScopeTypeMessage(SquareScopeTypes kind);
void broadcastSquareScopeType(NdiService& ndi, SquareScopeTypes kind);

// The render parameters of a newly opened source, from the settings and the mask.
VideoRenderState renderStateFrom(const AppSettings& settings, const MaskRect& rect, bool active);

} // namespace qrw

#pragma once

#include "qrw_host/host_export.h"

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qrw_host_api/plugin_api.h"
#include "qrw_host/texture_image.h"

namespace qrw {
class SharedLibrary;
} // namespace qrw

namespace qrw::host {

class MessageHub;
class TextureRegistry;
class UiDispatcher;

// The desktop host: the engine side of the plug-in interface. It owns the
// messenger between the application and the plug-ins, the external textures
// with their raster thread, and the plug-ins with their libraries.
//
// Created on the UI thread after the QApplication; everything here runs on
// that thread unless a comment says otherwise. At destruction it destroys the
// plug-ins first (in reverse order of registration), lets the raster thread
// finish, runs the completions that are still queued, answers unanswered
// messages with no bytes and unloads the plug-in libraries last.
class QRW_HOST_EXPORT Host : public QObject {
    Q_OBJECT

public:
    explicit Host(QObject* parent = nullptr);
    ~Host() override;

    // The application's end of the messenger; wrap it in a BinaryMessenger
    // to talk to the plug-ins over method channels.
    QrwMessengerRef messenger();
    // The texture registrar, for textures of the application itself.
    QrwTextureRegistrarRef textureRegistrar();

    // Loads one plug-in library and calls its register export with a new
    // registrar. Raises std::runtime_error (and keeps nothing) when the
    // library or the export is missing.
    void loadPlugin(const std::filesystem::path& library, const std::string& registerExport);
    // Calls a register function with a new registrar; the plug-in lives in
    // this process already.
    void registerPlugin(const std::string& name, QrwPluginRegisterFunction registerFunction);

    // The last image copied for a texture, or null. Safe from any thread.
    std::shared_ptr<const TextureImage> textureImage(std::int64_t textureId) const;

    // Whether a view draws the texture now (see TextureRegistry::setDrawn):
    // a texture that none draws is copied only once it is drawn again.
    void setTextureDrawn(std::int64_t textureId, bool drawn);
    bool textureDrawn(std::int64_t textureId) const;

    // See TextureRegistry::spareCounts. Safe from any thread.
    std::vector<std::size_t> textureSpareCounts(std::int64_t textureId) const;

    // See TextureRegistry::setProbe; runs on the raster thread.
    void setRasterProbe(std::function<void(std::int64_t textureId)> probe);

    // Runs the UI-thread work that is queued now (messages, replies, repaints,
    // completions) without waiting for the event loop.
    int runPendingTasks();

signals:
    // A new image of the texture was copied; emitted on the UI thread.
    void textureFrameUpdated(qint64 textureId);

private:
    struct Registrar;

    std::unique_ptr<UiDispatcher> m_dispatcher;
    std::unique_ptr<MessageHub> m_hub;
    std::unique_ptr<TextureRegistry> m_textures;
    std::vector<std::unique_ptr<SharedLibrary>> m_libraries;
    std::vector<std::unique_ptr<Registrar>> m_registrars;
};

} // namespace qrw::host

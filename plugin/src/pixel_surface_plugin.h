#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "qrw_host_client/method_channel.h"
#include "qrw_host_client/plugin.h"
#include "qrw_host_client/plugin_registrar.h"
#include "qrw_host_client/texture_registrar.h"
#include "texture_entry.h"

namespace qrw::pixel_surface {

// Serves the channel "pixel_surface": shows pixel memory of the application
// as external textures, one TextureEntry per slot id. The ids are the
// application's opaque keys. All calls and every change of the map run on the
// UI thread, so the map needs no lock.
class Pixel_surfacePlugin : public host::Plugin {
    using Textures = std::unordered_map<std::int32_t, TextureEntry::Owner>;

public:
    static constexpr const char* kChannel = "pixel_surface";
    static constexpr const char* kNotFoundCode = "-2";
    static constexpr const char* kNotFoundMessage = "Texture was not found.";
    static constexpr const char* kBadArgumentsCode = "bad_arguments";

    static void registerWithRegistrar(host::PluginRegistrar& registrar);

    Pixel_surfacePlugin(host::TextureRegistrar& textureRegistrar, std::unique_ptr<host::MethodChannel> channel);
    ~Pixel_surfacePlugin() override;

    void handleMethodCall(const host::MethodCall& call, std::unique_ptr<host::MethodResult> result);

private:
    void registerTexture(const host::Value& arguments, host::MethodResult& result);
    void updateFrame(const host::Value& arguments, host::MethodResult& result);
    void unregisterTexture(const host::Value& arguments, host::MethodResult& result);
    // The texture `id` names; where there is none, answers "not found" and
    // gives the map's end.
    Textures::iterator findOrAnswer(std::int32_t id, host::MethodResult& result);

    host::TextureRegistrar* m_textureRegistrar;
    std::unique_ptr<host::MethodChannel> m_channel;
    Textures m_textures;
};

} // namespace qrw::pixel_surface

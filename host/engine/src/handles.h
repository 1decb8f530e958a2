/*
 * The messenger and texture-registrar handles carry a plain pointer back to the object that serves
 * them, while a response carries the sender's reply callback until it is answered.
 */
#pragma once

// The structs behind the opaque handles of the plug-in interface.

#include <functional>
#include <string>

#include "qrw_host_api/plugin_api.h"
#include "qrw_host/message_hub.h"
#include "qrw_host/texture_registry.h"

struct QrwMessenger {
    qrw::host::MessageHub* hub;
    qrw::host::MessageHub::End end;
};

struct QrwMessageResponse {
    QrwReplyCallback reply;
    void* userData;
};

struct QrwTextureRegistrar {
    qrw::host::TextureRegistry* registry;
};

struct QrwPluginRegistrar {
    std::string name;
    QrwMessengerRef messenger;
    QrwTextureRegistrarRef textureRegistrar;
    // May stay null: ~Host calls it, with destroyedUserData, only when it is set.
    QrwRegistrarDestroyedCallback onDestroyed = nullptr;
    void* destroyedUserData = nullptr;
};

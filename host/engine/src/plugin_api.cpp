// The plain C entry points of the plug-in interface; they forward to the
// host's objects behind the handles and never let an exception out.

#include "qrw_host_api/plugin_api.h"

#include <cstdio>
#include <exception>

#include "handles.h"

namespace {

// Runs `body` and returns its result. An exception is printed to stderr under the name in `what`
// and turned into `fallback`, since it must not unwind into a plug-in's C code. R is deduced from
// `fallback` alone, so that argument also fixes the return type.
template <typename F, typename R>
R guarded(const char* what, R fallback, F&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s failed: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s failed\n", what);
    }
    return fallback;
}

} // namespace

extern "C" {

bool QrwMessengerSend(QrwMessengerRef messenger, const char* channel, const uint8_t* data, size_t size,
                      QrwReplyCallback reply, void* user_data)
{
    if (!messenger)
        return false;
    // False can mean a null messenger, an exception or a false result from the hub; the caller
    // can't tell these apart.
    return guarded("QrwMessengerSend", false,
                   [&] { return messenger->hub->send(messenger->end, channel, data, size, reply, user_data); });
}

void QrwMessengerSendResponse(QrwMessengerRef messenger, QrwMessageResponse* response, const uint8_t* data, size_t size)
{
    if (!messenger)
        return;
    // The bodies around void calls return 0 because `guarded` must have a value to return; the
    // number is dropped.
    guarded("QrwMessengerSendResponse", 0, [&] {
        messenger->hub->respond(response, data, size);
        return 0;
    });
}

void QrwMessengerSetCallback(QrwMessengerRef messenger, const char* channel, QrwMessageCallback callback,
                             void* user_data)
{
    if (!messenger)
        return;
    guarded("QrwMessengerSetCallback", 0, [&] {
        messenger->hub->setHandler(messenger->end, channel, callback, user_data);
        return 0;
    });
}

int64_t QrwTextureRegistrarRegisterPixelBufferTexture(QrwTextureRegistrarRef registrar,
                                                      QrwPixelBufferCopyCallback callback, void* user_data)
{
    if (!registrar)
        return -1;
    // The fallback is spelled `int64_t{-1}` because a plain -1 would make R an int and cut a large
    // texture id short.
    return guarded("QrwTextureRegistrarRegisterPixelBufferTexture", int64_t{-1},
                   [&] { return registrar->registry->registerTexture(callback, user_data); });
}

bool QrwTextureRegistrarMarkFrameAvailable(QrwTextureRegistrarRef registrar, int64_t texture_id)
{
    if (!registrar)
        return false;
    return guarded("QrwTextureRegistrarMarkFrameAvailable", false,
                   [&] { return registrar->registry->markFrameAvailable(texture_id); });
}

bool QrwTextureRegistrarUnregisterTexture(QrwTextureRegistrarRef registrar, int64_t texture_id,
                                          QrwTextureUnregisteredCallback callback, void* user_data)
{
    if (!registrar)
        return false;
    // With a null registrar the function has already returned, so `callback` is not passed on and
    // nothing here calls it.
    return guarded("QrwTextureRegistrarUnregisterTexture", false,
                   [&] { return registrar->registry->unregisterTexture(texture_id, callback, user_data); });
}

QrwMessengerRef QrwPluginRegistrarGetMessenger(QrwPluginRegistrarRef registrar)
{
    // No `guarded` here: reading a pointer member can't throw.
    return registrar ? registrar->messenger : nullptr;
}

QrwTextureRegistrarRef QrwPluginRegistrarGetTextureRegistrar(QrwPluginRegistrarRef registrar)
{
    return registrar ? registrar->textureRegistrar : nullptr;
}

void QrwPluginRegistrarSetDestructionHandler(QrwPluginRegistrarRef registrar, QrwRegistrarDestroyedCallback callback,
                                             void* user_data)
{
    if (!registrar)
        return;
    // There is one slot per registrar, so a later call replaces both the callback and its user
    // data.
    registrar->onDestroyed = callback;
    registrar->destroyedUserData = user_data;
}

} // extern "C"

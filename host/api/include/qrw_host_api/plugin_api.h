#pragma once

/*
 * The host's plain C interface for plug-ins.
 *
 * A plug-in is a shared library that exports one function of type
 * QrwPluginRegisterFunction. At start-up the host loads it and calls that
 * export with a registrar of its own. Through the registrar the plug-in
 * reaches the messenger (named binary channels to the application) and the
 * texture registrar (external pixel-buffer textures). All handles are opaque
 * and owned by the host; they stay valid until the registrar's destruction
 * handler has run.
 *
 * Threads: every call runs on the host's UI thread unless its comment says
 * otherwise. Callbacks into the plug-in run on the UI thread, except the
 * pixel-buffer copy callback and the release callback of a descriptor, which
 * run on the host's raster thread.
 */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define QRW_HOST_API_EXPORT __declspec(dllexport)
#else
#define QRW_HOST_API_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QrwPluginRegistrar* QrwPluginRegistrarRef;
typedef struct QrwMessenger* QrwMessengerRef;
typedef struct QrwTextureRegistrar* QrwTextureRegistrarRef;
typedef struct QrwMessageResponse QrwMessageResponse;

/* ---- Messenger ---------------------------------------------------------- */

/* One message that arrived on a channel. The bytes are valid only during the
 * callback; the response handle must be answered exactly once with
 * QrwMessengerSendResponse, possibly later. */
typedef struct {
    const char* channel;
    const uint8_t* data;
    size_t size;
    QrwMessageResponse* response;
} QrwMessage;

typedef void (*QrwMessageCallback)(QrwMessengerRef messenger, const QrwMessage* message, void* user_data);

/* Called once with the reply bytes. An empty reply means that nobody served
 * the channel (or the handler answered nothing). */
typedef void (*QrwReplyCallback)(const uint8_t* data, size_t size, void* user_data);

/* Sends a message to the other end's handler of `channel`. Delivery is queued
 * on the UI thread; `reply` (may be null) runs on the UI thread once the
 * message has been answered. Safe from any thread. Returns false when the
 * arguments are invalid, and then calls nothing. */
QRW_HOST_API_EXPORT bool QrwMessengerSend(QrwMessengerRef messenger, const char* channel, const uint8_t* data,
                                          size_t size, QrwReplyCallback reply, void* user_data);

/* Answers one message. Safe from any thread; the reply runs on the UI thread.
 * The handle is invalid afterwards. */
QRW_HOST_API_EXPORT void QrwMessengerSendResponse(QrwMessengerRef messenger, QrwMessageResponse* response,
                                                  const uint8_t* data, size_t size);

/* Installs (or, with a null callback, removes) this end's handler of
 * `channel`. */
QRW_HOST_API_EXPORT void QrwMessengerSetCallback(QrwMessengerRef messenger, const char* channel,
                                                 QrwMessageCallback callback, void* user_data);

/* ---- Texture registrar -------------------------------------------------- */

/* What a copy callback hands to the raster thread: width x height pixels of
 * 4 bytes (red, green, blue, alpha), rows without padding. The raster thread
 * copies the pixels and then calls release_callback(release_context), on the
 * same thread, before it looks at anything else. */
typedef struct {
    const uint8_t* buffer;
    size_t width;
    size_t height;
    void (*release_callback)(void* release_context);
    void* release_context;
} QrwPixelBuffer;

/* Called on the raster thread for a texture marked available. Returns the
 * descriptor to copy, or null to keep the texture's last image. The requested
 * size is a hint. */
typedef const QrwPixelBuffer* (*QrwPixelBufferCopyCallback)(size_t requested_width, size_t requested_height,
                                                            void* user_data);

typedef void (*QrwTextureUnregisteredCallback)(void* user_data);

/* Registers a pixel-buffer texture and returns its id (>= 0), or -1 when the
 * callback is null. */
QRW_HOST_API_EXPORT int64_t QrwTextureRegistrarRegisterPixelBufferTexture(QrwTextureRegistrarRef registrar,
                                                                          QrwPixelBufferCopyCallback callback,
                                                                          void* user_data);

/* Queues a copy of the texture on the raster thread; never calls back on the
 * caller's stack. Safe from any thread. Returns false for an unknown id. */
QRW_HOST_API_EXPORT bool QrwTextureRegistrarMarkFrameAvailable(QrwTextureRegistrarRef registrar, int64_t texture_id);

/* Unregisters a texture. No copy of it starts afterwards; `callback` (may be
 * null) runs on the UI thread once the raster thread has let go of it. Returns
 * false for an unknown id, and then calls `callback` all the same. */
QRW_HOST_API_EXPORT bool QrwTextureRegistrarUnregisterTexture(QrwTextureRegistrarRef registrar, int64_t texture_id,
                                                              QrwTextureUnregisteredCallback callback, void* user_data);

/* ---- Registrar ---------------------------------------------------------- */

QRW_HOST_API_EXPORT QrwMessengerRef QrwPluginRegistrarGetMessenger(QrwPluginRegistrarRef registrar);
QRW_HOST_API_EXPORT QrwTextureRegistrarRef QrwPluginRegistrarGetTextureRegistrar(QrwPluginRegistrarRef registrar);

typedef void (*QrwRegistrarDestroyedCallback)(void* user_data);

/* Runs `callback` once, when the host destroys the registrar at shutdown.
 * This is where a plug-in destroys what it owns. A second call replaces the
 * first handler. */
QRW_HOST_API_EXPORT void QrwPluginRegistrarSetDestructionHandler(QrwPluginRegistrarRef registrar,
                                                                 QrwRegistrarDestroyedCallback callback,
                                                                 void* user_data);

/* The export of every plug-in: <Name>PluginRegisterWithRegistrar, where
 * <Name> is the plug-in's name with its first letter in upper case. */
typedef void (*QrwPluginRegisterFunction)(QrwPluginRegistrarRef registrar);

#ifdef __cplusplus
} /* extern "C" */
#endif

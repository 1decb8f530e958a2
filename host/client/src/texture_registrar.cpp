/*
 * Connects C++ textures and callbacks to the C texture registrar through two trampolines that
 * recover the object from the user-data pointer. A texture is passed as a plain pointer and stays
 * the caller's, whereas an unregistration callback is moved to the heap and freed by its
 * trampoline.
 */
#include "qrw_host_client/texture_registrar.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace qrw::host {
namespace {

const QrwPixelBuffer* copyTrampoline(std::size_t width, std::size_t height, void* userData)
{
    // `userData` is the address given in registerTexture, so the texture must not be moved while
    // it is registered.
    return static_cast<const PixelBufferTexture*>(userData)->copyPixelBuffer(width, height);
}

void doneTrampoline(void* userData)
{
    // Takes over the function allocated in unregisterTexture and frees it after the call, also
    // when it throws.
    std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(userData));
    try {
        (*done)();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "texture unregistration callback failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "texture unregistration callback failed\n");
    }
}

} // namespace

std::int64_t TextureRegistrar::registerTexture(PixelBufferTexture& texture)
{
    return QrwTextureRegistrarRegisterPixelBufferTexture(m_registrar, copyTrampoline, &texture);
}

bool TextureRegistrar::markTextureFrameAvailable(std::int64_t textureId)
{
    return QrwTextureRegistrarMarkFrameAvailable(m_registrar, textureId);
}

bool TextureRegistrar::unregisterTexture(std::int64_t textureId, std::function<void()> done)
{
    // Without a callback nothing is allocated and no trampoline is passed.
    if (!done)
        return QrwTextureRegistrarUnregisterTexture(m_registrar, textureId, nullptr, nullptr);
    // On the heap because the callback may run after this function has returned; doneTrampoline
    // deletes it.
    auto* context = new std::function<void()>(std::move(done));
    return QrwTextureRegistrarUnregisterTexture(m_registrar, textureId, doneTrampoline, context);
}

} // namespace qrw::host

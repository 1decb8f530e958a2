/*
 * Answers the host's method calls that create, fill and drop textures, each known to the caller by
 * an integer id of its own choosing. registerWithRegistrar ties a method channel to a plug-in
 * object and hands that object to the host. handleMethodCall then picks a handler by name; the
 * handler reads its arguments through ArgumentReader, finds the entry in m_textures and answers
 * the result before returning. An id must be registered before it can be updated or unregistered.
 */
#include "pixel_surface_plugin.h"

#include <limits>
#include <optional>
#include <string>

#include "platform_version.h"

namespace qrw::pixel_surface {
namespace {

// Reads integer arguments of one call; the first problem becomes the error
// text, and nothing is changed by a call whose arguments fail.
class ArgumentReader {
public:
    // Keeps a reference to the arguments, so they must outlive the reader. If they are not a map,
    // the error is set here and each later read gives up at once.
    ArgumentReader(std::string method, const host::Value& arguments)
        : m_method(std::move(method)), m_arguments(arguments)
    {
        if (!arguments.getIf<host::ValueMap>())
            fail("arguments are " + host::describe(arguments) + ", expected a map");
    }

    std::optional<std::int64_t> integer(const char* key)
    {
        // After the first problem nothing more is read, so callers can ask for all their arguments
        // in a row and check once at the end.
        if (m_error)
            return std::nullopt;
        const host::Value* value = m_arguments.find(key);
        if (!value) {
            fail(std::string("\"") + key + "\" is missing");
            return std::nullopt;
        }
        const auto number = value->integer();
        if (!number)
            fail(std::string("\"") + key + "\" is " + host::describe(*value) + ", expected an integer");
        return number;
    }

    std::optional<std::int32_t> int32(const char* key)
    {
        const auto number = integer(key);
        if (!number)
            return std::nullopt;
        // Checked before the cast, which would otherwise turn 2147483648 into a negative number.
        if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max()) {
            fail(std::string("\"") + key + "\" is " + std::to_string(*number) + ", expected a 32-bit integer");
            return std::nullopt;
        }
        return static_cast<std::int32_t>(*number);
    }

    // A pixel count: a 32-bit integer that is not negative.
    std::optional<std::int32_t> extent(const char* key)
    {
        const auto number = int32(key);
        // 0 passes and -1 is refused. A missing or oversized value has already been reported by
        // int32.
        if (number && *number < 0) {
            fail(std::string("\"") + key + "\" is " + std::to_string(*number) + ", expected 0 or more");
            return std::nullopt;
        }
        return number;
    }

    bool failed() const { return m_error.has_value(); }

    // Answers the argument error; true when there was one.
    bool answerError(host::MethodResult& result) const
    {
        // When this returns false, each value read so far is present, so the callers may
        // dereference their optionals without a further check.
        if (!m_error)
            return false;
        result.error(Pixel_surfacePlugin::kBadArgumentsCode, m_method + ": " + *m_error);
        return true;
    }

private:
    void fail(std::string text)
    {
        // Keeps the earliest error, so a later one can't hide it.
        if (!m_error)
            m_error = std::move(text);
    }

    std::string m_method;
    const host::Value& m_arguments;
    std::optional<std::string> m_error;
};

} // namespace

void Pixel_surfacePlugin::registerWithRegistrar(host::PluginRegistrar& registrar)
{
    auto channel = std::make_unique<host::MethodChannel>(registrar.messenger(), kChannel);
    auto plugin = std::make_unique<Pixel_surfacePlugin>(registrar.textureRegistrar(), std::move(channel));
    plugin->m_channel->setMethodCallHandler(
        [raw = plugin.get()](const host::MethodCall& call, std::unique_ptr<host::MethodResult> result) {
            raw->handleMethodCall(call, std::move(result));
        });
    registrar.addPlugin(std::move(plugin));
}

Pixel_surfacePlugin::Pixel_surfacePlugin(host::TextureRegistrar& textureRegistrar,
                                         std::unique_ptr<host::MethodChannel> channel)
    : m_textureRegistrar(&textureRegistrar), m_channel(std::move(channel))
{}

Pixel_surfacePlugin::~Pixel_surfacePlugin()
{
    // Entries first: each unregisters its texture; then the channel.
    m_textures.clear();
    m_channel.reset();
}

// Names are matched exactly, and an unknown one is answered as not implemented. `result` stays
// owned here, so the handlers get a plain reference and must answer before they return.
void Pixel_surfacePlugin::handleMethodCall(const host::MethodCall& call, std::unique_ptr<host::MethodResult> result)
{
    if (call.method == "getPlatformVersion") {
        result->success(host::Value(platformVersion()));
    } else if (call.method == "RegisterTexture") {
        registerTexture(call.arguments, *result);
    } else if (call.method == "UpdateFrame") {
        updateFrame(call.arguments, *result);
    } else if (call.method == "UnregisterTexture") {
        unregisterTexture(call.arguments, *result);
    } else {
        result->notImplemented();
    }
}

void Pixel_surfacePlugin::registerTexture(const host::Value& arguments, host::MethodResult& result)
{
    ArgumentReader reader("RegisterTexture", arguments);
    const auto id = reader.int32("id");
    if (reader.answerError(result))
        return;
    // Registering an id again is no error: it returns the texture already there, and its entry is
    // left as it is.
    if (const auto it = m_textures.find(*id); it != m_textures.end()) {
        result.success(host::Value(it->second->textureId()));
        return;
    }
    auto entry = TextureEntry::create(*m_textureRegistrar);
    const std::int64_t textureId = entry->textureId();
    // A negative id means refusal. The entry is dropped on return without entering the map, so the
    // caller may try the same id again.
    if (textureId < 0) {
        result.error("register_failed", "RegisterTexture: the host refused the texture");
        return;
    }
    m_textures.emplace(*id, std::move(entry));
    result.success(host::Value(textureId));
}

// On a missing id the error has already been sent, so a caller that gets end() must return without
// answering a second time.
Pixel_surfacePlugin::Textures::iterator Pixel_surfacePlugin::findOrAnswer(std::int32_t id, host::MethodResult& result)
{
    const auto it = m_textures.find(id);
    if (it == m_textures.end())
        result.error(kNotFoundCode, kNotFoundMessage);
    return it;
}

void Pixel_surfacePlugin::updateFrame(const host::Value& arguments, host::MethodResult& result)
{
    ArgumentReader reader("UpdateFrame", arguments);
    // The order of these reads decides which problem is reported: with a bad width and a bad
    // height, only the width is named.
    const auto id = reader.int32("id");
    const auto width = reader.extent("width");
    const auto height = reader.extent("height");
    const auto buffer = reader.integer("buffer");
    if (reader.answerError(result))
        return;
    const auto it = findOrAnswer(*id, result);
    if (it == m_textures.end())
        return;
    // The address arrives as a signed 64-bit integer and goes through uintptr_t, the integer type
    // meant to hold a pointer.
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(*buffer));
    it->second->setFrame(pixels, *width, *height);
    result.success();
}

void Pixel_surfacePlugin::unregisterTexture(const host::Value& arguments, host::MethodResult& result)
{
    ArgumentReader reader("UnregisterTexture", arguments);
    const auto id = reader.int32("id");
    if (reader.answerError(result))
        return;
    const auto it = findOrAnswer(*id, result);
    if (it == m_textures.end())
        return;
    // Destroying the entry unregisters its texture, and the id becomes free to register again.
    m_textures.erase(it);
    // Success carries the value false here; an unknown id was answered as an error above.
    result.success(host::Value(false));
}

} // namespace qrw::pixel_surface

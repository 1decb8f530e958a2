/*
 * Converts the application's settings to a JSON object and back, and to a one-line text form that
 * is not read back. Loading runs through a reader over the object: each getter looks its key up,
 * checks the kind of the value, then its range or length, and returns a plain C++ value. A wrong
 * kind raises TypeError and an array of the wrong length or an int out of range raises
 * ArgumentError, so a load ends at the first bad key. Saving and loading meet only through the key
 * names and value shapes, so a new setting must be added on both sides in the same form.
 */
#include "app_settings.h"

#include "app_errors.h"
#include "input_excerpt.h"
#include "text_form.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qrw {

namespace {

using Json = AppSettings::Json;

// Reads the keys of one settings object, each check raising the error the
// first failing key decides.
class FieldReader {
public:
    // Keeps a reference, not a copy, so the JSON object must outlive the reader.
    explicit FieldReader(const Json& object) : m_object(object) {}

    // Nothing is coerced: 0, 1 or "true" as a string raises TypeError, and so does a missing key,
    // which reads as null.
    bool boolean(const char* key) const
    {
        const Json& v = value(key);
        if (!v.is_boolean()) {
            throw typeError(key, "true or false", v);
        }
        return v.get<bool>();
    }

    std::string text(const char* key) const
    {
        const Json& v = value(key);
        if (!v.is_string()) {
            throw typeError(key, "a string", v);
        }
        return v.get<std::string>();
    }

    // A missing key and an explicit null both give nullopt; an empty string is still a string and
    // comes back as one.
    std::optional<std::string> optionalText(const char* key) const
    {
        if (value(key).is_null()) {
            return std::nullopt;
        }
        return text(key);
    }

    // Whole numbers are accepted too: 1 in the JSON reads as 1.0.
    double real(const char* key) const { return realValue(value(key), key); }

    int truncated(const char* key) const { return truncatedValue(value(key), key); }

    // Only null or a missing key means "none"; a value of another kind, such as "2" in quotes,
    // still raises TypeError.
    std::optional<int> optionalTruncated(const char* key) const
    {
        if (value(key).is_null()) {
            return std::nullopt;
        }
        return truncated(key);
    }

    // A number truncated to an index; anything that does not fit is an invalid value.
    template <typename E>
    E truncatedIndex(const char* key) const
    {
        const Json& v = value(key);
        if (!v.is_number()) {
            throw typeError(key, "a number", v);
        }
        // Reals are cut toward zero before the enum check, so 1.7 selects index 1.
        return enumFromIndex<E>(indexOf<E>(v, true));
    }

    // The key is captured along with each element's conversion, so an error in one element names
    // the setting it belongs to.
    template <std::size_t N>
    std::array<double, N> reals(const char* key) const
    {
        return elements<double, N>(key, [this, key](const Json& v) { return realValue(v, key); });
    }

    template <std::size_t N>
    std::array<int, N> truncatedList(const char* key) const
    {
        return elements<int, N>(key, [this, key](const Json& v) { return truncatedValue(v, key); });
    }

    template <std::size_t N>
    std::array<bool, N> booleans(const char* key) const
    {
        return elements<bool, N>(key, [key](const Json& v) {
            if (!v.is_boolean()) {
                throw typeError(key, "true or false in each element", v);
            }
            return v.get<bool>();
        });
    }

    // Whole numbers only: 1.0 is refused as an invalid value.
    template <typename E, std::size_t N>
    std::array<E, N> wholeIndices(const char* key) const
    {
        return elements<E, N>(key, [key](const Json& v) {
            if (!v.is_number()) {
                throw typeError(key, "a number in each element", v);
            }
            // With truncation off, any real maps to -1, even one without a fraction.
            return enumFromIndex<E>(indexOf<E>(v, false));
        });
    }

private:
    // Gives a reference into the object, or to a shared null when the key is absent. That null is
    // what makes optional settings fall back to "none" while required ones fail their kind check
    // with "found null". It is static because the returned reference has to stay valid after the
    // call.
    const Json& value(const char* key) const
    {
        static const Json missing;
        const auto it = m_object.find(key);
        return it == m_object.end() ? missing : *it;
    }

    // Builds the error and leaves the throw to the caller, so the failing branch is visible where
    // the check stands.
    static TypeError typeError(const char* key, const std::string& expected, const Json& found)
    {
        return TypeError("\"" + std::string(key) + "\" must hold " + expected + ", found "
                         + inputExcerpt(found.dump()));
    }

    static ArgumentError rangeError(const char* key, const Json& found)
    {
        return ArgumentError("\"" + std::string(key) + "\" holds a number out of range: " + inputExcerpt(found.dump()));
    }

    // Accepts any JSON number but refuses infinity and NaN, which would otherwise spread through
    // every later calculation with the setting. No narrower range is checked here.
    static double realValue(const Json& v, const char* key)
    {
        if (!v.is_number()) {
            throw typeError(key, "a number", v);
        }
        const double d = v.get<double>();
        if (!std::isfinite(d)) {
            throw rangeError(key, v);
        }
        return d;
    }

    static int truncatedValue(const Json& v, const char* key)
    {
        if (!v.is_number()) {
            throw typeError(key, "a number", v);
        }
        // Unsigned values are tested first because is_number_integer is also true for them. Read
        // as int64, 18446744073709551615 would turn into -1 and pass the range check below;
        // compared as uint64 it is refused.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                throw rangeError(key, v);
            }
            return static_cast<int>(v.get<std::uint64_t>());
        }
        if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
                throw rangeError(key, v);
            }
            return static_cast<int>(i);
        }
        // Truncation comes before the range check, so 2147483647.9 is accepted as 2147483647 and
        // 2147483648.0 is refused; -3.9 becomes -3.
        const double t = std::trunc(v.get<double>());
        // Converting a double outside the int range is undefined; refuse it.
        if (!std::isfinite(t) || t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) {
            throw rangeError(key, v);
        }
        return static_cast<int>(t);
    }

    // -1 stands for "no valid index", which enumFromIndex refuses.
    template <typename E>
    static std::int64_t indexOf(const Json& v, bool truncateReals)
    {
        // Held as a double so that the truncated real below is compared without first being
        // converted to an integer.
        constexpr auto count = static_cast<double>(enumCount<E>());
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            // Compared before the cast, so a value too large for int64 cannot wrap on the way;
            // everything past the last enum value becomes -1.
            return u < enumCount<E>() ? static_cast<std::int64_t>(u) : -1;
        }
        // Reached by signed integers only, typically negative ones; the value goes on unchanged
        // and the range is left to enumFromIndex.
        if (v.is_number_integer()) {
            return v.get<std::int64_t>();
        }
        if (!truncateReals) {
            return -1;
        }
        const double t = std::trunc(v.get<double>());
        // The range is checked on the double, since casting one that does not fit is undefined.
        // 2.9 gives 2, and -0.5 truncates to negative zero, which passes as index 0; -1.0 gives
        // -1.
        return std::isfinite(t) && t >= 0 && t < count ? static_cast<std::int64_t>(t) : -1;
    }

    // Shared path of the list getters: the kind is checked first, then the length, then each
    // element in order through `convert`, which throws on a bad one.
    template <typename T, std::size_t N, typename Convert>
    std::array<T, N> elements(const char* key, Convert convert) const
    {
        const Json& v = value(key);
        if (!v.is_array()) {
            throw typeError(key, "an array", v);
        }
        // The length must match exactly; a shorter list is not padded and a longer one is not cut,
        // so a change of N makes lists saved with the old length fail to load.
        if (v.size() != N) {
            throw ArgumentError("\"" + std::string(key) + "\" must hold " + std::to_string(N) + " values, found "
                                + std::to_string(v.size()));
        }
        std::array<T, N> out{};
        for (std::size_t i = 0; i < N; ++i) {
            out[i] = convert(v[i]);
        }
        return out;
    }

    const Json& m_object;
};

// Enums are stored by index and other elements as they are. Because the index is what gets saved,
// reordering an enum's values changes the meaning of existing settings.
template <typename T, std::size_t N>
Json jsonArray(const std::array<T, N>& values)
{
    Json array = Json::array();
    for (const T& v : values) {
        if constexpr (std::is_enum_v<T>) {
            array.push_back(enumIndex(v));
        } else {
            array.push_back(v);
        }
    }
    return array;
}

// No value is written as null rather than left out, which keeps "none" apart from an empty string.
Json jsonOptional(const std::optional<std::string>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

// Writes every key on each call, with null for unset optionals, because fromJson refuses an object
// that lacks a required key.
Json AppSettings::toJson() const
{
    Json json = Json::object();
    json["audioLevelEnabled"] = audioLevelEnabled;
    json["audioOutputEnabled"] = audioOutputEnabled;
    json["audioDeviceName"] = audioDeviceName;
    json["audioAPIName"] = audioAPIName;
    json["colorFilter"] = jsonArray(colorFilter);
    json["colorFilterEnabled"] = colorFilterEnabled;
    json["coloredVectorscopeBoxes"] = coloredVectorscopeBoxes;
    json["showSMPTEVectorscopeBoxes"] = showSMPTEVectorscopeBoxes;
    json["enableLogging"] = enableLogging;
    json["colorSpaceOverride"] = enumIndex(colorSpaceOverride);
    json["lutEnabled"] = lutEnabled;
    json["lutPath"] = jsonOptional(lutPath);
    json["lutIntensity"] = lutIntensity;
    json["falseColorMapPath"] = jsonOptional(falseColorMapPath);
    json["falseColorFromPreset"] = falseColorFromPreset;
    json["falseColorPresetIndex"] = falseColorPresetIndex;
    json["linesEnabled"] = jsonArray(linesEnabled);
    json["peakingEnabled"] = peakingEnabled;
    json["peakingColor"] = jsonArray(peakingColor);
    json["peakingThreshold"] = peakingThreshold;
    json["peakingGain"] = peakingGain;
    json["edgeDetectionMethod"] = enumIndex(edgeDetectionMethod);
    json["scaleEnabled"] = jsonArray(scaleEnabled);
    json["scaleTypes"] = jsonArray(scaleTypes);
    json["scopeLayout"] = jsonArray(scopeLayout);
    json["squareScopeType"] = enumIndex(squareScopeType);
    json["vScopeScale"] = vScopeScale;
    json["zebraThreshold"] = zebraThreshold;
    // Tested for presence, not for zero, so device index 0 is saved as 0 and only an unset index
    // becomes null.
    json["selectedGPUDeviceIndex"] = selectedGPUDeviceIndex ? Json(*selectedGPUDeviceIndex) : Json(nullptr);
    return json;
}

// Fills a local object and returns it only when every key has passed, so a caller never sees
// half-loaded settings. Keys are checked in the order below, which decides the error reported when
// several are bad; keys not read here are ignored.
AppSettings AppSettings::fromJson(const Json& object)
{
    if (!object.is_object()) {
        throw TypeError("Settings must be a JSON object, found " + inputExcerpt(object.dump()));
    }
    const FieldReader r(object);
    AppSettings s;
    s.audioLevelEnabled = r.boolean("audioLevelEnabled");
    s.audioOutputEnabled = r.boolean("audioOutputEnabled");
    s.audioDeviceName = r.text("audioDeviceName");
    s.audioAPIName = r.text("audioAPIName");
    s.colorFilter = r.reals<kColorFilterSize>("colorFilter");
    s.colorFilterEnabled = r.boolean("colorFilterEnabled");
    s.coloredVectorscopeBoxes = r.boolean("coloredVectorscopeBoxes");
    s.showSMPTEVectorscopeBoxes = r.boolean("showSMPTEVectorscopeBoxes");
    s.enableLogging = r.boolean("enableLogging");
    s.colorSpaceOverride = r.truncatedIndex<RendererColorSpace>("colorSpaceOverride");
    s.lutEnabled = r.boolean("lutEnabled");
    s.lutPath = r.optionalText("lutPath");
    s.lutIntensity = r.real("lutIntensity");
    s.falseColorMapPath = r.optionalText("falseColorMapPath");
    s.falseColorFromPreset = r.boolean("falseColorFromPreset");
    s.falseColorPresetIndex = r.truncated("falseColorPresetIndex");
    s.linesEnabled = r.booleans<kScopeKinds>("linesEnabled");
    s.peakingEnabled = r.boolean("peakingEnabled");
    s.peakingColor = r.truncatedList<kPeakingColorSize>("peakingColor");
    s.peakingThreshold = r.real("peakingThreshold");
    s.peakingGain = r.real("peakingGain");
    s.edgeDetectionMethod = r.truncatedIndex<EdgeDetectionMethod>("edgeDetectionMethod");
    s.scaleEnabled = r.booleans<kScopeKinds>("scaleEnabled");
    // Scale types and the scope layout take whole indices only, unlike the single enum settings,
    // which also accept reals and truncate them.
    s.scaleTypes = r.wholeIndices<WFScaleTypes, kScopeKinds>("scaleTypes");
    s.scopeLayout = r.wholeIndices<ScopeTypes, kWaveformSlots>("scopeLayout");
    s.squareScopeType = r.truncatedIndex<SquareScopeTypes>("squareScopeType");
    s.vScopeScale = r.real("vScopeScale");
    s.zebraThreshold = r.real("zebraThreshold");
    s.selectedGPUDeviceIndex = r.optionalTruncated("selectedGPUDeviceIndex");
    return s;
}

std::string AppSettings::toString() const
{
    using textForm::list;
    using textForm::value;
    // Placeholders are matched to arguments by position: a new setting needs its label and its
    // argument at the same place, as two swapped arguments would still format, under each other's
    // labels.
    return fmt::format(
        "AppSettings(audioLevelEnabled: {}, audioOutputEnabled: {}, audioDeviceName: {}, audioAPIName: {}, "
        "colorFilter: {}, colorFilterEnabled: {}, coloredVectorscopeBoxes: {}, showSMPTEVectorscopeBoxes: {}, "
        "enableLogging: {}, colorSpaceOverride: {}, lutEnabled: {}, lutPath: {}, lutIntensity: {}, "
        "falseColorMapPath: {}, falseColorFromPreset: {}, falseColorPresetIndex: {}, linesEnabled: {}, "
        "peakingEnabled: {}, peakingColor: {}, peakingThreshold: {}, peakingGain: {}, edgeDetectionMethod: {}, "
        "scaleEnabled: {}, scaleTypes: {}, scopeLayout: {}, squareScopeType: {}, vScopeScale: {}, "
        "zebraThreshold: {}, selectedGPUDeviceIndex: {})",
        value(audioLevelEnabled), value(audioOutputEnabled), value(audioDeviceName), value(audioAPIName),
        list(colorFilter), value(colorFilterEnabled), value(coloredVectorscopeBoxes), value(showSMPTEVectorscopeBoxes),
        value(enableLogging), value(colorSpaceOverride), value(lutEnabled), value(lutPath), value(lutIntensity),
        value(falseColorMapPath), value(falseColorFromPreset), value(falseColorPresetIndex), list(linesEnabled),
        value(peakingEnabled), list(peakingColor), value(peakingThreshold), value(peakingGain),
        value(edgeDetectionMethod), list(scaleEnabled), list(scaleTypes), list(scopeLayout), value(squareScopeType),
        value(vScopeScale), value(zebraThreshold), value(selectedGPUDeviceIndex));
}

// Maps the stored integers to channels from 0.0 to 1.0. Only the low 8 bits count, since loading
// accepts any int: 128 gives about 0.502, 255 gives 1.0, while 256 wraps to 0.0 and -1 to 1.0.
AppSettings::DisplayColor AppSettings::peakingColorValue() const
{
    constexpr double kFull = 255.0;
    const auto channel = [this](std::size_t i) { return static_cast<double>(peakingColor[i] & 0xFF) / kFull; };
    return {channel(0), channel(1), channel(2), channel(3)};
}

// Lists each scope kind of the layout once, in order of first appearance: slots holding A, B, A, C
// give A, B, C. The result can therefore be shorter than the layout, and its positions are not
// slot numbers.
std::vector<ScopeTypes> AppSettings::scopeLayoutSet() const
{
    std::vector<ScopeTypes> kinds;
    for (const ScopeTypes kind : scopeLayout) {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

} // namespace qrw

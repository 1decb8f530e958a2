/*
 * Turns the JSON texts embedded by the build into a BuildInfo and formats it for the log. Parsing
 * is strict about types but lenient about absent version fields, which become empty strings.
 */
#include "build_info.h"

#include "app_errors.h"
#include "build_facts.h"

#include <nlohmann/json.hpp>

namespace qrw {

namespace {

using Json = nlohmann::ordered_json;

Json parseObject(std::string_view text)
{
    Json value;
    // The library's parse error is rethrown as FormatError, so callers meet one error type for
    // malformed text and for a wrong type. Valid JSON such as [1] passes the parser and is refused
    // by the object check.
    try {
        value = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw FormatError(e.what());
    }
    if (!value.is_object()) {
        throw FormatError("Value is not an object: " + value.dump());
    }
    return value;
}

std::string stringValue(const Json& value)
{
    if (!value.is_string()) {
        throw FormatError("Value is not a string: " + value.dump());
    }
    return value.get<std::string>();
}

} // namespace

BuildInfo BuildInfo::parse(std::string_view digestsJson, std::string_view versionsJson)
{
    BuildInfo info;
    const Json digests = parseObject(digestsJson);
    // The ordered JSON type keeps the members in the order of the text, which sets the order of
    // the digest list.
    for (const auto& [path, digest] : digests.items()) {
        info.installFileDigests.emplace_back(path, stringValue(digest));
    }
    const Json versions = parseObject(versionsJson);
    const auto field = [&versions](const char* key) {
        // The contains test comes first because at throws for an absent key. A key that is present
        // with a number or null still raises FormatError.
        return versions.contains(key) ? stringValue(versions.at(key)) : std::string();
    };
    info.toolkitVersion = field("toolkitVersion");
    info.toolkitRevision = field("toolkitRevision");
    info.toolkitChannel = field("toolkitChannel");
    info.runtimeVersion = field("runtimeVersion");
    return info;
}

const BuildInfo& BuildInfo::current()
{
    // If parse throws, the static stays uninitialised and the next call parses again.
    static const BuildInfo info = parse(build_facts::installFileDigestsJson, build_facts::versionsJson);
    return info;
}

std::string_view appVersion()
{
    return build_facts::appVersion;
}

std::string_view sourceCommit()
{
    return build_facts::sourceCommit;
}

std::optional<std::int64_t> buildTimestamp()
{
    // Zero is a valid time, the epoch itself; only negative values mean none.
    if (build_facts::buildTimestampMs < 0) {
        return std::nullopt;
    }
    return build_facts::buildTimestampMs;
}

std::string installFileDigestsText(const InstallFileDigests& digests)
{
    std::string text = "{";
    for (std::size_t i = 0; i < digests.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += digests[i].first + ": " + digests[i].second;
    }
    // An empty list gives "{}", and two entries give "{a: 1, b: 2}", without quotes, so the result
    // is not JSON.
    return text + "}";
}

std::string buildLine(const BuildInfo& info)
{
    std::string line;
    line += "AppVersion: " + std::string(appVersion()) + "\n";
    line += "RuntimeVersion: " + info.runtimeVersion + "\n";
    line += "ToolkitVersion: " + info.toolkitVersion + " (" + info.toolkitChannel + ")\n";
    line += "ToolkitRevision: " + info.toolkitRevision + "\n";
    line += "GitCommit: " + std::string(sourceCommit()) + "\n";
    line += "BuildMode: release\n";
    line += "FileHashes: " + installFileDigestsText(info.installFileDigests) + "\n";
    return line;
}

} // namespace qrw

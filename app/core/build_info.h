#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qrw {

// Install path (relative to the working folder) -> expected MD5 digest as 32
// lower-case hexadecimal digits, in the order the check reports them.
using InstallFileDigests = std::vector<std::pair<std::string, std::string>>;

// The build's own facts, fixed for the life of the process.
struct BuildInfo {
    InstallFileDigests installFileDigests;
    std::string toolkitVersion;
    std::string toolkitRevision;
    std::string toolkitChannel;
    std::string runtimeVersion;

    // Parsed from the embedded texts on first use.
    static const BuildInfo& current();

    // Both texts are JSON objects of strings; any other value raises the
    // format error "Value is not a string: " and the value.
    static BuildInfo parse(std::string_view digestsJson, std::string_view versionsJson);

    bool operator==(const BuildInfo&) const = default;
};

// "2.1.2-beta"
std::string_view appVersion();
// The source commit as 40 lower-case hexadecimal digits.
std::string_view sourceCommit();
// When the build's source was fixed, in milliseconds since the epoch; none
// when the build carries no time.
std::optional<std::int64_t> buildTimestamp();

// "{" path ": " digest, joined by ", ", "}".
std::string installFileDigestsText(const InstallFileDigests& digests);

// The logger's first entry: version, toolkit, commit, build mode and digests,
// one fact a line.
std::string buildLine(const BuildInfo& info);

} // namespace qrw

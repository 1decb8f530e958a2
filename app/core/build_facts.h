#pragma once

// Facts of this build, written by the build into a generated source.
namespace qrw::build_facts {

extern const char* const appVersion;
extern const char* const sourceCommit;
// A JSON object: install path -> MD5 digest of the file the build staged there.
extern const char* const installFileDigestsJson;
// A JSON object: toolkitVersion, toolkitRevision, toolkitChannel, runtimeVersion.
extern const char* const versionsJson;
// The crash-report service's project address; empty unless the deployment sets it.
extern const char* const crashReportEndpoint;

} // namespace qrw::build_facts

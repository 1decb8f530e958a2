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
// Milliseconds since the epoch at which the build's source was fixed; -1 when
// the build carries no time.
extern const long long buildTimestampMs;

// The deployment's addresses.
// The update server's host name; the check asks it over HTTPS.
extern const char* const updateHost;
// The product page on the vendor's web site, the documentation site, the
// community forum, and the NDI web site's host name.
extern const char* const productPageUrl;
extern const char* const documentationUrl;
extern const char* const forumUrl;
extern const char* const ndiHost;

} // namespace qrw::build_facts

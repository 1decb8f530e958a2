#pragma once

#include "app_settings.h"

#include <QString>

#include <cstdint>
#include <string_view>

namespace qrw {

// "config.json" in the application-support folder: one JSON object with the
// keys of AppSettings. Every write goes to a new file that then replaces the
// old one, so a crash, a full disk or a failed flush never leaves a
// half-written file: the previous file stays, or none.
class SettingsFile {
public:
    enum class Layout { compact, pretty };

    // Far more than the settings ever take; a larger file is refused unread.
    static constexpr std::uint64_t kMaxFileBytes = 1 << 20;

    explicit SettingsFile(QString folder);
    // The file in the user's application-support folder. Raises FileSystemError.
    static SettingsFile standard();

    const QString& folder() const { return m_folder; }
    QString path() const;
    bool exists() const;

    // Raises FileSystemError, FormatError (no regular file, one larger than
    // kMaxFileBytes, undecodable text, or "Invalid JSON object" for anything
    // but an object) and the errors of AppSettings::fromJson.
    AppSettings read() const;

    // The same for the file's text: every failure of the JSON reader is a
    // FormatError.
    static AppSettings parse(std::string_view text);

    // Creates the folder when it is missing. Raises FileSystemError.
    void write(const AppSettings& settings, Layout layout) const;

    // Removes what a write of a killed run left beside the file (its
    // temporary files older than this run). Gives how many.
    int removeStaleTemporaries() const;

    // The text written: compact without any whitespace, or pretty with two
    // spaces a level.
    static std::string text(const AppSettings& settings, Layout layout);

private:
    QString m_folder;
};

} // namespace qrw

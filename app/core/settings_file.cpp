/*
 * Turns settings records into JSON text and back, and puts that text on disk. Reading goes from
 * path() through a size-capped read into parse(), which itself touches no file. Writing goes from
 * text() to a replacement of the whole file. The object holds only its folder, so each call works
 * on what the disk holds at that moment.
 */
#include "settings_file.h"

#include "app_errors.h"
#include "input_excerpt.h"
#include "known_folders.h"
#include "ordered_json_reader.h"
#include "user_file_read.h"
#include "user_file_write.h"

#include <QDir>
#include <QFile>

namespace qrw {

namespace {

constexpr int kPrettyIndent = 2;
const QString kFileName = QStringLiteral("config.json");

} // namespace

SettingsFile::SettingsFile(QString folder) : m_folder(std::move(folder)) {}

SettingsFile SettingsFile::standard()
{
    return SettingsFile(knownFolders::applicationSupport());
}

QString SettingsFile::path() const
{
    return m_folder + QStringLiteral("/") + kFileName;
}

bool SettingsFile::exists() const
{
    return QFile::exists(path());
}

AppSettings SettingsFile::read() const
{
    return parse(UserFileReader::readAll(path(), kMaxFileBytes));
}

AppSettings SettingsFile::parse(std::string_view text)
{
    AppSettings::Json json;
    try {
        json = parseOrderedJson(text, kMaxJsonDepth);
    } catch (const AppSettings::Json::exception& e) {
        // Not only syntax: a number out of range (1e400) fails here too.
        throw FormatError(inputExcerpt(e.what()));
    }
    // Valid JSON can still be an array, number or string: "[]" parses without error and is refused
    // here.
    if (!json.is_object()) {
        throw FormatError("Invalid JSON object");
    }
    return AppSettings::fromJson(json);
}

std::string SettingsFile::text(const AppSettings& settings, Layout layout)
{
    return layout == Layout::pretty ? settings.toJson().dump(kPrettyIndent) : settings.toJson().dump();
}

void SettingsFile::write(const AppSettings& settings, Layout layout) const
{
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // raises.
    if (!QDir().mkpath(m_folder)) {
        throw FileSystemError("Cannot create the folder " + m_folder.toStdString());
    }
    const std::string content = text(settings, layout);
    userFileWrite::replaceFile(path(), {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
}

int SettingsFile::removeStaleTemporaries() const
{
    return userFileWrite::removeStaleTempFiles(userFileWrite::replacePlace(path()), userFileWrite::programStart());
}

} // namespace qrw

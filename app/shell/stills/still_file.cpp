/*
 * Names, writes, rewrites and reads still files, which are gzip-compressed JSON. A write derives
 * folder and file name from the capture time in local time, builds the content in memory and goes
 * through a temporary file in the stills root. A read streams the file through StillReader under
 * size limits computed from the largest frame. Reading reports failures in its result, while
 * writing raises them; a missing file is a separate outcome in both reading and rewriting.
 */
#include "still_file.h"

#include "app_errors.h"
#include "pixel_format.h"
#include "base64.h"
#include "still_gzip_codec.h"
#include "user_file_read.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qrw {

namespace {

QDateTime localTime(StillTime time)
{
    const std::int64_t us = time.time_since_epoch().count();
    // Integer division rounds toward zero, so an instant before the epoch with a remainder needs
    // one less: -1 us gives 0 - 1 = -1 ms, while -2000 us stays at -2 ms.
    const std::int64_t ms = us / 1000 - ((us % 1000 != 0 && us < 0) ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

// Names tried for captures of one second before giving up.
constexpr int kMaxSameSecondStills = 1000;

// Seven to nine ASCII digits. No QRegularExpression: this runs on pool
// threads, and with MinGW-w64's GCC 12 the thread_local PCRE2 JIT stack that
// a match leaves is destroyed after its storage is freed, which can crash
// the thread as it ends.
bool isDateFolderName(const QString& name)
{
    // The year is not padded in a date stamp, so it has seven digits for year 999, eight for 2024
    // and nine from year 10000.
    return name.size() >= 7 && name.size() <= 9
           && std::all_of(name.begin(), name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::uint64_t maxStillJsonBytes()
{
    constexpr std::uint64_t kLargestFrame = StillReader::kLargestFrameBytes;
    // Each started group of three bytes takes four characters: 5 bytes give 7 / 3 * 4 = 8, and the
    // 57,600 of a thumbnail give 76,800.
    const auto base64Size = [](std::uint64_t bytes) { return (bytes + 2) / 3 * 4; };
    constexpr std::uint64_t kKeysAndNumbers = 1024;
    return base64Size(kLargestFrame) + base64Size(ReferenceFrame::kThumbnailBytes) + kKeysAndNumbers;
}

std::uint64_t maxStillFileBytes()
{
    // Above zlib's own bound (5 bytes for each stored block of at least
    // 16 KiB, the gzip header and trailer).
    constexpr std::uint64_t kHeaderSlack = 1024;
    const std::uint64_t json = maxStillJsonBytes();
    // The shift adds 1/1024 of the size: for 1 MiB of JSON that is 1024 bytes, where 64 stored
    // blocks need 320.
    return json + (json >> 10) + kHeaderSlack;
}

QString formatDateStamp(StillTime time)
{
    const QDate date = localTime(time).date();
    // Month and day are padded to two digits, so 5 March 2024 gives 20240305 and names of
    // four-digit years sort by date.
    return QString::number(date.year())
           + QStringLiteral("%1%2").arg(date.month(), 2, 10, QChar('0')).arg(date.day(), 2, 10, QChar('0'));
}

QString formatDateTimeStamp(StillTime time)
{
    const QTime clock = localTime(time).time();
    // Continues the date stamp: 07:08:09 on that day gives 20240305_070809. Fractions of a second
    // are dropped, so captures within one second share a stamp.
    return formatDateStamp(time)
           + QStringLiteral("_%1%2%3")
                 .arg(clock.hour(), 2, 10, QChar('0'))
                 .arg(clock.minute(), 2, 10, QChar('0'))
                 .arg(clock.second(), 2, 10, QChar('0'));
}

bool isStillFolderName(const QString& name)
{
#if defined(_WIN32)
    // Windows also takes a backslash for a separator (a\..\..\x would
    // lead out of the root) and a colon for a drive or a file's stream.
    if (name.contains(QChar('\\')) || name.contains(QChar(':'))) {
        return false;
    }
#endif
    // Refusing a leading dot rules out "." and ".." as well as hidden folders; with separators
    // refused too, the name stays one component below the root.
    return !name.isEmpty() && !name.startsWith(QChar('.')) && !name.contains(QChar('/'))
           && !name.contains(QChar(u'\0'));
}

QString stillFolderName(const std::optional<QString>& folderName, StillTime time)
{
    // A selected folder that is itself named like a date is not used: a still taken after midnight
    // goes into its own day's folder, not into yesterday's that is still selected.
    if (!folderName || folderName->isEmpty() || isDateFolderName(*folderName)) {
        return formatDateStamp(time);
    }
    if (!isStillFolderName(*folderName)) {
        throw ArgumentError("Not a stills folder name: " + folderName->toStdString());
    }
    return *folderName;
}

QString stillsRootPath(const QString& documentsFolder)
{
    return documentsFolder + QStringLiteral("/") + QString::fromUtf8(kStillsRoot);
}

userFileWrite::TempPlace stillTempPlace(const QString& stillsRoot)
{
    return {stillsRoot, kStillExtension};
}

QString stillFolderPath(const QString& documentsFolder, const std::optional<QString>& folderName, StillTime time)
{
    return stillsRootPath(documentsFolder) + QStringLiteral("/") + stillFolderName(folderName, time);
}

std::vector<std::uint8_t> stillFileContent(const ReferenceFrame& frame)
{
    // Three bytes make four characters: slices of whole groups.
    constexpr std::size_t kSlice = 3 * (1 << 16);
    // The small fields are dumped as an object and the two large ones appended as text, so the
    // base64 of a whole frame never exists as one string. Base64 has no characters that JSON must
    // escape.
    StillJson head = StillJson::object();
    head["width"] = frame.width;
    head["height"] = frame.height;
    head["format"] = static_cast<std::int64_t>(frame.format);
    head["timestamp"] = frame.timestampMilliseconds();
    std::string text = head.dump();
    text.pop_back(); // the closing brace; the object goes on
    stillGzipCodec::Compressor compressor;
    compressor.put(text + R"(,"bytes":")");
    const std::span<const std::uint8_t> bytes(frame.bytes);
    // A full slice of 196,608 bytes becomes 262,144 characters without padding, so the pieces join
    // into one valid base64 text; padding can occur only in the last. An empty frame skips the
    // loop and leaves "".
    for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
        compressor.put(base64::encode(bytes.subspan(at, std::min(kSlice, bytes.size() - at))));
    }
    compressor.put(R"(","thumbnail":)");
    compressor.put(frame.thumbnail ? "\"" + base64::encode(*frame.thumbnail) + "\"" : std::string("null"));
    compressor.put("}");
    return compressor.finish();
}

void createStillFolders(const QString& folder)
{
    const std::filesystem::path path(folder.toStdString());
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // create_directories() may report no error when a file already has this name, hence the check.
    // is_directory() can set `error` itself, and the second test keeps that cause from being
    // overwritten.
    if (!error && !std::filesystem::is_directory(path, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        throw FileSystemError("Cannot create the folder " + folder.toStdString() + ": " + error.message());
    }
}

QString writeReferenceFrameFile(const QString& documentsFolder, const std::optional<QString>& folderName,
                                const ReferenceFrame& frame)
{
    const QString folder = stillFolderPath(documentsFolder, folderName, frame.timestamp);
    // Must come before the write: it also creates the stills root, the parent of this folder,
    // where the temporary file goes.
    createStillFolders(folder);
    const QString stem = folder + QStringLiteral("/") + formatDateTimeStamp(frame.timestamp);
    const QString extension = QStringLiteral(".") + QString::fromUtf8(kStillExtension) + QStringLiteral(".gz");
    // The first name tried has no number; if it is taken, the next ones end in _2, _3 and so on.
    return userFileWrite::createNewFile(
        stillTempPlace(stillsRootPath(documentsFolder)),
        [&](int n) { return n == 1 ? stem + extension : stem + QStringLiteral("_%1").arg(n) + extension; },
        kMaxSameSecondStills, stillFileContent(frame));
}

userFileWrite::Rewrite replaceReferenceFrameFile(const QString& path, const ReferenceFrame& frame)
{
    // A still deleted in the meantime is reported as vanished before any content is compressed,
    // and is not created anew.
    if (!QFileInfo::exists(path)) {
        return userFileWrite::Rewrite::vanished;
    }
    // The still lies in <root>/<folder>/; its temporary file goes into the root.
    QDir root = QFileInfo(path).dir();
    root.cdUp();
    return userFileWrite::rewriteExisting(stillTempPlace(root.path()), path, stillFileContent(frame));
}

userFileWrite::Rewrite replaceStillThumbnail(const QString& path, std::vector<std::uint8_t> thumbnail)
{
    // The record is read back from its file, so all but the thumbnail is written again as the file
    // held it.
    StillDecodeResult read = decodeReferenceFrameFile(path);
    if (!read.frame) {
        // Neither a frame nor an error means that the file does not exist.
        if (!read.error) {
            return userFileWrite::Rewrite::vanished;
        }
        throw FormatError("Cannot read the still back: " + *read.error);
    }
    read.frame->thumbnail = std::move(thumbnail);
    return replaceReferenceFrameFile(path, *read.frame);
}

namespace {

StillDecodeResult decodeStream(const StillReader::Source& source, const StillReader::Limits& limits)
{
    StillReader::Result read = StillReader::read(source, limits);
    // A record error must come with an error text, which is dereferenced here.
    if (read.recordError) {
        qDebug("Error: %s\n%s", read.error->c_str(), read.stackTrace.c_str());
    }
    return {std::move(read.frame), std::move(read.error), read.inflatedBytes};
}

constexpr qint64 kFileChunk = 1 << 20;

} // namespace

StillDecodeResult decodeReferenceFrameBytes(const std::vector<std::uint8_t>& fileBytes, std::uint64_t maxJsonBytes)
{
    // The source hands out the whole buffer once; the empty span of the second call marks the end.
    bool given = false;
    return decodeStream(
        [&]() -> std::span<const std::uint8_t> {
            if (given) {
                return {};
            }
            given = true;
            return fileBytes;
        },
        StillReader::Limits{maxJsonBytes});
}

StillDecodeResult decodeReferenceFrameFile(const QString& path, StillReader::FrameBytes frameBytes)
{
    try {
        if (!QFileInfo::exists(path)) {
            // No frame and no error: the callers tell a missing file from an unreadable one by
            // this.
            return {};
        }
        UserFileReader file(path, maxStillFileBytes());
        // The file is read a piece at a time, as far as the reader wants it.
        std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kFileChunk));
        std::optional<std::string> readError;
        StillDecodeResult result = decodeStream(
            [&]() -> std::span<const std::uint8_t> {
                try {
                    // The span points into `chunk`, which the next call overwrites, so a piece is
                    // valid only until then.
                    return {chunk.data(), file.read(chunk)};
                } catch (const std::exception& e) {
                    // The failure is kept aside and the stream ended, so no exception passes
                    // through the reader.
                    readError = e.what();
                    return {};
                }
            },
            StillReader::Limits{.maxContentBytes = maxStillJsonBytes(), .frameBytes = frameBytes});
        // The reader saw just an early end of the data, so the real cause replaces whatever it
        // made of that, even a frame.
        if (readError) {
            return {std::nullopt, readError, result.inflatedBytes};
        }
        return result;
    } catch (const std::exception& e) {
        return {std::nullopt, std::string(e.what())};
    }
}

} // namespace qrw

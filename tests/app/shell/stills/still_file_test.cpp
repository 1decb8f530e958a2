/*
 * Checks how a captured frame becomes a gzip-compressed JSON file and comes back, and how damaged
 * or oversized files are refused. Many tests start from one 6 by 2 sample frame, turn it into
 * JSON, alter a key, compress the text and decode it in memory. Others write below a temporary
 * documents folder and compare names, contents and leftover files. Decoding returns a result that
 * can hold a frame, an error or neither, so the frame is tested before it is dereferenced. The
 * later tests also check inflated byte counts and buffer capacities, because the memory bound is
 * part of what the reader promises.
 */
#include "base64.h"
#include "still_json.h"
#include "still_file.h"
#include "still_gzip_codec.h"
#include "still_reader.h"

#include "app_errors.h"
#include "support/file_system_faults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <thread>

namespace qrw {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono;

// The tests run with TZ=UTC, so local time is UTC.
StillTime at(int year, unsigned month, unsigned day, int hour, int minute, int second, int microsecond)
{
    // The time of day is added to the date as plain durations, so a second of 75 would carry into
    // the next minute instead of failing.
    const sys_days date = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
    return StillTime(date + hours(hour) + minutes(minute) + seconds(second) + microseconds(microsecond));
}

// Builds a frame whose byte count matches its declared size: UYVY takes 2 bytes a pixel, so 6 x 2
// pixels need 24 bytes. Tests that shorten the bytes or change the size rely on this exact fit.
ReferenceFrame sampleFrame(StillTime time, bool withThumbnail)
{
    ReferenceFrame frame;
    frame.width = 6;
    frame.height = 2;
    frame.format = qrw_rocl_pixfmt_uyvy_422;
    frame.timestamp = time;
    frame.bytes.resize(24);
    // The values run 250 to 255 and then 0 to 17, so bytes with the high bit set and zero bytes
    // both pass through base64 and JSON.
    std::iota(frame.bytes.begin(), frame.bytes.end(), std::uint8_t{250}); // wraps through 255 to 0
    if (withThumbnail) {
        frame.thumbnail = std::vector<std::uint8_t>(ReferenceFrame::kThumbnailBytes, 0x7f);
    }
    return frame;
}

std::vector<std::uint8_t> gzipText(const std::string& text)
{
    return stillGzipCodec::compress(text);
}

// The valid starting point that the malformed cases change in one place, so an error can be put
// down to that change. It has a whole-second timestamp and a null thumbnail.
StillJson sampleJson()
{
    return toStillJson(sampleFrame(at(2025, 4, 4, 10, 15, 30, 0), false));
}

// The first seven pairs go through the lengths 0 to 6, which covers both padding forms and none.
// The last has bytes above 0x7f: ff fe fd splits into the six-bit values 63, 63, 59, 61, written
// "//79".
TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [plain, encoded] : cases) {
        const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(base64::encode(bytes), encoded);
        EXPECT_EQ(base64::decode(encoded), bytes) << encoded;
    }
}

// Decoding is strict: incomplete groups, line breaks, the URL-safe characters '-' and '_', too
// much padding and padding ahead of further data are each refused, rather than skipped or
// repaired.
TEST(Base64, RefusesMalformedText)
{
    for (const char* text : {"Zg=", "Zm9", "Zm9v\n", "Zm-v", "Zm_v", "Z===", "Zg==Zm9v", "Zm=v", "===="}) {
        EXPECT_THROW(base64::decode(text), FormatError) << text;
    }
}

// Whole groups of four, decoded at once and a character at a time: the same
// bytes or the same error, which names the first bad character.
TEST(Base64, WholeAndStreamingDecodesAgree)
{
    // The decoder appends to the vector it was given, so the vector is declared first and outlives
    // it. The call to finish() comes after the last character because only then can an incomplete
    // group be told from one still arriving.
    const auto streamed = [](const std::string& text) {
        std::vector<std::uint8_t> bytes;
        base64::StreamDecoder decoder(bytes);
        for (const char c : text) {
            decoder.put(c);
        }
        decoder.finish();
        return bytes;
    };
    // Folds a decode into one string, either the bytes or the error text with a prefix, so that
    // one comparison covers both results. Building the string from iterators keeps zero bytes,
    // which "AAA=" decodes to.
    const auto outcome = [](const auto& decode, const std::string& text) {
        try {
            const std::vector<std::uint8_t> bytes = decode(text);
            return std::string(bytes.begin(), bytes.end());
        } catch (const FormatError& error) {
            return std::string("error: ") + error.what();
        }
    };
    const auto whole = [](const std::string& text) { return base64::decode(text); };
    for (const std::string text : {"", "Zm9vYmFy", "Zm9vYg==", "Zm9vYmE=", "AAA=", "//79", "Zm9v\nAAA", "Zm-v", "Zm_v",
                                   "Z===", "Zg==Zm9v", "Zm=v", "====", "Zm9v Zm9", "Zg=A"}) {
        EXPECT_EQ(outcome(whole, text), outcome(streamed, text)) << text;
    }
    // The '*' has character code 42 and opens the second group, so its offset counts from the
    // start of the text (4), not from the start of its group (0).
    EXPECT_EQ(outcome(whole, "Zm9v*m9v"), "error: Invalid base64: character 42 at offset 4");
}

TEST(ReferenceFrame, JsonHasTheKeysInOrderAndMillisecondTimestamps)
{
    // The timestamp is cut to milliseconds, not rounded: 123'999 microseconds give 123, where
    // rounding would give 124.
    const ReferenceFrame frame = sampleFrame(at(2025, 4, 4, 10, 15, 30, 123'999), false);
    EXPECT_EQ(toStillJson(frame).dump(), R"({"width":6,"height":2,"format":7,"timestamp":1743761730123,"bytes":")"
                                             + base64::encode(frame.bytes) + R"(","thumbnail":null})");

    // Toward negative infinity before the epoch.
    ReferenceFrame early = frame;
    // One microsecond before the epoch becomes -1 millisecond. Plain integer division would cut it
    // to 0 and move the frame to the other side of the epoch.
    early.timestamp = StillTime(microseconds(-1));
    EXPECT_EQ(toStillJson(early)["timestamp"], -1);
}

// Numbers may arrive as floating point: 6.9 is read as 6, so the fraction is dropped. A missing
// thumbnail key means no thumbnail, and is not an error as a missing height is.
TEST(ReferenceFrame, ReadsNumbersAndOptionalThumbnails)
{
    StillJson json = sampleJson();
    json["width"] = 6.9;
    json["height"] = 2.0;
    json.erase("thumbnail");
    const ReferenceFrame frame = fromStillJson(json);
    EXPECT_EQ(frame.width, 6);
    EXPECT_EQ(frame.height, 2);
    EXPECT_FALSE(frame.thumbnail);

    json["thumbnail"] = base64::encode(std::vector<std::uint8_t>(ReferenceFrame::kThumbnailBytes, 1));
    EXPECT_EQ(fromStillJson(json).thumbnail->size(), ReferenceFrame::kThumbnailBytes);
}

// The file name carries the second and the JSON the millisecond, so a frame comes back equal
// except for its microseconds. With no folder name given, the frame's own date, 20250404, names
// the folder.
TEST(StillFile, RoundTripKeepsTheFrameToTheMillisecond)
{
    for (const bool withThumbnail : {false, true}) {
        QTemporaryDir documents;
        const ReferenceFrame frame = sampleFrame(at(2025, 4, 4, 23, 59, 59, 999'456), withThumbnail);
        const QString path = writeReferenceFrameFile(documents.path(), std::nullopt, frame);
        EXPECT_EQ(path, documents.path() + "/Quarvo/stills/20250404/20250404_235959.qrstill.gz");

        const StillDecodeResult read = decodeReferenceFrameFile(path);
        ASSERT_TRUE(read.frame) << read.error.value_or("");
        EXPECT_FALSE(read.error);
        ReferenceFrame expected = frame;
        // Of 999'456 microseconds the file keeps 999 milliseconds, so 456 microseconds are taken
        // off before the comparison.
        expected.timestamp = at(2025, 4, 4, 23, 59, 59, 999'000);
        EXPECT_EQ(*read.frame, expected);
        // Equal frames must hash alike, and this covers the optional thumbnail, both absent and
        // present.
        EXPECT_EQ(hashValue(*read.frame), hashValue(expected));
    }
}

// Everything the stills root and its folders hold, relative to the root.
QStringList stillsTree(const QString& documents)
{
    // Hidden files are included so that a leftover temporary file with a dot name shows up.
    // Folders themselves are not listed, so an empty result means that no file is left, not that
    // no folder is. The result is sorted because the iterator promises no order.
    QStringList found;
    QDirIterator it(documents + "/Quarvo/stills", QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << QDir(documents + "/Quarvo/stills").relativeFilePath(it.next());
    }
    found.sort();
    return found;
}

// Both times fall in second 10:15:30, at 100 and 900 milliseconds, so both ask for the same file
// name. The later write must step aside to the suffix _2 and leave the earlier file's bytes as
// they were.
TEST(StillFile, SameSecondInOneFolderKeepsBothCaptures)
{
    QTemporaryDir documents;
    ReferenceFrame first = sampleFrame(at(2025, 4, 4, 10, 15, 30, 100'000), false);
    ReferenceFrame second = sampleFrame(at(2025, 4, 4, 10, 15, 30, 900'000), false);
    second.bytes.assign(second.bytes.size(), 0x42);
    const QString a = writeReferenceFrameFile(documents.path(), QString("Set A"), first);
    const QString b = writeReferenceFrameFile(documents.path(), QString("Set A"), second);
    EXPECT_EQ(a, documents.path() + "/Quarvo/stills/Set A/20250404_101530.qrstill.gz");
    EXPECT_EQ(b, documents.path() + "/Quarvo/stills/Set A/20250404_101530_2.qrstill.gz");
    EXPECT_EQ(decodeReferenceFrameFile(a).frame->bytes, first.bytes);
    EXPECT_EQ(decodeReferenceFrameFile(b).frame->bytes, second.bytes);
    // No temporary file is left anywhere below the root.
    EXPECT_EQ(stillsTree(documents.path()),
              QStringList({"Set A/20250404_101530.qrstill.gz", "Set A/20250404_101530_2.qrstill.gz"}));
}

// Eight threads write frames 0 to 7 milliseconds into the same second, so they compete for one
// name. A writer that first looked for a free name and then wrote to it could overwrite another's
// file; the claim has to be atomic.
TEST(StillFile, ConcurrentWritersOfOneSecondNeverShareAName)
{
    QTemporaryDir documents;
    constexpr int kWriters = 8;
    // Sized before the threads start, so each thread assigns its own element and needs no lock.
    // The elements are read only after the joins.
    std::vector<QString> paths(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            ReferenceFrame frame = sampleFrame(at(2025, 4, 4, 10, 15, 30, i * 1000), false);
            // The bytes carry the writer's index, so reading path i back shows whether that file
            // still holds what thread i wrote.
            frame.bytes.assign(frame.bytes.size(), static_cast<std::uint8_t>(i));
            paths[static_cast<std::size_t>(i)] = writeReferenceFrameFile(documents.path(), QString("Set A"), frame);
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(std::set<QString>(paths.begin(), paths.end()).size(), std::size_t{kWriters});
    for (int i = 0; i < kWriters; ++i) {
        const StillDecodeResult read = decodeReferenceFrameFile(paths[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(read.frame) << i;
        EXPECT_EQ(read.frame->bytes.front(), i);
    }
    // Eight files and no more: a temporary file left by a writer that lost the race for a name
    // would raise the count.
    EXPECT_EQ(stillsTree(documents.path()).size(), kWriters);
}

// The folder's name is taken by a plain file, so the folder cannot be made. The error must carry
// the path followed by the system's reason, and the blocking file must be the only file below the
// root afterwards.
TEST(StillFile, FolderThatIsAPlainFileFailsWithPathAndReason)
{
    QTemporaryDir documents;
    QDir().mkpath(documents.path() + "/Quarvo/stills");
    QFile blocker(documents.path() + "/Quarvo/stills/Set A");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        writeReferenceFrameFile(documents.path(), QString("Set A"), sampleFrame(at(2025, 4, 4, 1, 2, 3, 0), false));
        FAIL() << "no error";
    } catch (const FileSystemError& e) {
        EXPECT_THAT(e.what(), HasSubstr("/Quarvo/stills/Set A: "));
        EXPECT_THAT(e.what(), HasSubstr("Not a directory"));
    }
    EXPECT_EQ(stillsTree(documents.path()), QStringList({"Set A"}));
}

// A replacement overwrites an existing still and leaves no second file beside it. If the still was
// deleted in the meantime, the call reports vanished and creates nothing, so a late thumbnail
// cannot undo a deletion.
TEST(StillFile, ReplacingWritesWholeAndNeverBringsBackAVanishedStill)
{
    QTemporaryDir documents;
    const ReferenceFrame frame = sampleFrame(at(2025, 4, 4, 10, 15, 30, 0), false);
    const QString path = writeReferenceFrameFile(documents.path(), QString("Set A"), frame);
    const ReferenceFrame withThumbnail = sampleFrame(at(2025, 4, 4, 10, 15, 30, 0), true);

    EXPECT_EQ(replaceReferenceFrameFile(path, withThumbnail), userFileWrite::Rewrite::replaced);
    EXPECT_EQ(*decodeReferenceFrameFile(path).frame, withThumbnail);
    EXPECT_EQ(stillsTree(documents.path()), QStringList({"Set A/20250404_101530.qrstill.gz"}));

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(replaceReferenceFrameFile(path, withThumbnail), userFileWrite::Rewrite::vanished);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(stillsTree(documents.path()).isEmpty());
}

TEST(StillFile, FileSystemWithoutRenameFlagsOrLinksKeepsEveryCapture)
{
    QTemporaryDir documents;
    // Stays in scope for the whole test, so the two writes and the later replacement all go
    // through the substituted file system calls.
    const ScopedFileSystemCalls shares(test::withoutRenameFlags(EINVAL, EPERM));
    const ReferenceFrame first = sampleFrame(at(2025, 4, 4, 10, 15, 30, 0), false);
    const QString a = writeReferenceFrameFile(documents.path(), QString("Set A"), first);
    const QString b = writeReferenceFrameFile(documents.path(), QString("Set A"), first);
    EXPECT_EQ(QFileInfo(b).fileName(), "20250404_101530_2.qrstill.gz");
    EXPECT_EQ(*decodeReferenceFrameFile(a).frame, first);
    // The thumbnail write-back needs an exchange: without one it is skipped.
    EXPECT_EQ(replaceReferenceFrameFile(a, sampleFrame(at(2025, 4, 4, 10, 15, 30, 0), true)),
              userFileWrite::Rewrite::notSupported);
    // Still the first frame, without a thumbnail: notSupported means the file was left as it was,
    // not partly replaced.
    EXPECT_EQ(*decodeReferenceFrameFile(a).frame, first);
    EXPECT_EQ(stillsTree(documents.path()),
              QStringList({"Set A/20250404_101530.qrstill.gz", "Set A/20250404_101530_2.qrstill.gz"}));
}

// A name of seven, eight or nine ASCII digits gives way to the frame's date, while six or ten
// digits are kept. No name and an empty name both give the date folder too. One letter or dash
// among the digits makes it an ordinary name, as "x20250404" shows.
TEST(StillFile, DateFoldersReplaceSevenToNineDigitNames)
{
    const StillTime time = at(2025, 4, 4, 10, 15, 30, 0);
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "20250404"},
        {QString(""), "20250404"},
        {QString("202504"), "202504"},
        {QString("2025040"), "20250404"},
        {QString("20250404"), "20250404"},
        // Digits of other scripts are names.
        {QString::fromUtf8("\u0662\u0660\u0662\u0665\u0660\u0664\u0660\u0664"),
         QString::fromUtf8("\u0662\u0660\u0662\u0665\u0660\u0664\u0660\u0664")},
        {QString("123456789"), "20250404"},
        {QString("1234567890"), "1234567890"},
        {QString("2025-04-04"), "2025-04-04"},
        {QString("Set A"), "Set A"},
        {QString("x20250404"), "x20250404"},
    };
    for (const auto& [name, folder] : cases) {
        EXPECT_EQ(stillFolderName(name, time), folder) << name.value_or("none").toStdString();
    }
    // A folder name is one component that the folder listing shows: it
    // never leads out of the stills root, and a hidden folder is never listed.
    for (const char* name : {"..", ".", "../outside", "a/b", ".hidden"}) {
        EXPECT_THROW(stillFolderName(QString(name), time), ArgumentError) << name;
    }
#if defined(_WIN32)
    // Separators and a drive or stream there.
    for (const char* name : {"a\\b", "a\\..\\..\\outside", "C:outside", "a:stream"}) {
        EXPECT_THROW(stillFolderName(QString(name), time), ArgumentError) << name;
    }
#else
    // Elsewhere a backslash is an ordinary character in a file name, so the name passes unchanged.
    EXPECT_EQ(stillFolderName(QString("a\\b"), time), "a\\b");
#endif
}

// A file that is gone sets neither field, so a caller can tell a deleted still from a damaged one
// and must not take a missing frame as proof of an error.
TEST(StillFile, MissingFileIsNeitherFrameNorError)
{
    QTemporaryDir documents;
    const StillDecodeResult read = decodeReferenceFrameFile(documents.path() + "/none.qrstill.gz");
    EXPECT_FALSE(read.frame);
    EXPECT_FALSE(read.error);
}

// Each case breaks the valid sample in one way and expects no frame and an error that names the
// fault. The expected texts are substrings, so the full message may say more.
TEST(StillFile, MalformedContentGivesAnError)
{
    const auto withKey = [](const char* key, StillJson value) {
        StillJson json = sampleJson();
        json[key] = std::move(value);
        return gzipText(json.dump());
    };
    const auto withoutKey = [](const char* key) {
        StillJson json = sampleJson();
        json.erase(key);
        return gzipText(json.dump());
    };
    // Cut to half its length, so the gzip header is intact and the fault shows up only while
    // inflating.
    std::vector<std::uint8_t> truncated = gzipText(sampleJson().dump());
    truncated.resize(truncated.size() / 2);

    // The last rows aim at single checks. "AAAA*AAA" has eight characters, so its length is valid
    // and only the star is wrong. "AA==AAAA" pads a group that is not the last. The timestamp is
    // 100,000,000 days plus one millisecond. The width 1e300 is a valid JSON number that cannot be
    // converted to a 64-bit integer.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* error;
    } cases[] = {
        {"empty file", {}, "Not gzip data"},
        {"not gzip", {'{', '}', 0, 1, 2}, "Not gzip data"},
        {"truncated gzip", truncated, "truncated"},
        {"not UTF-8", gzipText("{\"width\":\"\xff\xfe\"}"), "UTF-8"},
        {"not JSON", gzipText("width: 6"), "parse error"},
        {"JSON array", gzipText("[1,2,3]"), "must be a JSON object"},
        {"width as text", withKey("width", "6"), "\"width\" must be a number"},
        {"missing height", withoutKey("height"), "Missing key \"height\""},
        {"bytes as number", withKey("bytes", 5), "\"bytes\" must be a string"},
        {"thumbnail as list", withKey("thumbnail", StillJson::array()), "\"thumbnail\" must be a string"},
        {"format 11", withKey("format", 11), "Invalid value for qrw_rocl_pixfmt_e"},
        {"timestamp beyond dates", withKey("timestamp", 8'640'000'000'000'001), "out of range"},
        {"bad base64 character", withKey("bytes", "AAAA*AAA"), "Invalid base64"},
        {"base64 length", withKey("bytes", "AAAAA"), "Invalid base64"},
        {"base64 inner padding", withKey("bytes", "AA==AAAA"), "Invalid base64"},
        {"width beyond int64", withKey("width", 1e300), "out of range"},
    };
    for (const auto& c : cases) {
        const StillDecodeResult read = decodeReferenceFrameBytes(c.file, maxStillJsonBytes());
        EXPECT_FALSE(read.frame) << c.name;
        ASSERT_TRUE(read.error) << c.name;
        EXPECT_THAT(*read.error, HasSubstr(c.error)) << c.name;
    }
}

// Stills that no render can take are still listed: the render refuses them
// with the reason, and a thumbnail of the wrong size is not used.
TEST(StillFile, StillsThatCannotBeRenderedAreReadAndRefusedAtTheRender)
{
    const auto withKey = [](const char* key, StillJson value) {
        StillJson json = sampleJson();
        json[key] = std::move(value);
        return gzipText(json.dump());
    };
    // The frame needs 24 bytes, so 23 is one short. The huge height is reported as out of range
    // although the 24 bytes would be too few for it as well, so the reason given is the dimension.
    // A thumbnail of 100 bytes is read but not valid, and the frame still renders.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* problem; // none: renderable
    } cases[] = {
        {"format none", withKey("format", 0), "has no frame size"},
        {"short bytes", withKey("bytes", base64::encode(std::vector<std::uint8_t>(23))), "expected at least 24"},
        {"zero width", withKey("width", 0), "out of range"},
        {"huge height", withKey("height", 16385), "out of range"},
        {"short thumbnail", withKey("thumbnail", base64::encode(std::vector<std::uint8_t>(100))), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StillDecodeResult read = decodeReferenceFrameBytes(c.file, maxStillJsonBytes());
        ASSERT_TRUE(read.frame) << read.error.value_or("");
        // This holds for the whole table: the short thumbnail has the wrong size, and the other
        // cases have none.
        EXPECT_FALSE(read.frame->hasValidThumbnail());
        if (c.problem == nullptr) {
            EXPECT_FALSE(read.frame->renderProblem());
        } else {
            EXPECT_THAT(read.frame->renderProblem().value_or(""), HasSubstr(c.problem));
        }
    }
}

// The bound counts inflated JSON bytes and is inclusive: a text of exactly that size decodes, and
// a bound one byte lower fails.
TEST(StillFile, DecompressionStopsAtTheBound)
{
    const std::vector<std::uint8_t> file = gzipText(sampleJson().dump());
    const std::uint64_t size = sampleJson().dump().size();
    EXPECT_TRUE(decodeReferenceFrameBytes(file, size).frame);
    const StillDecodeResult read = decodeReferenceFrameBytes(file, size - 1);
    EXPECT_FALSE(read.frame);
    EXPECT_THAT(read.error.value_or(""), HasSubstr("exceeds"));

    // A small file that inflates far: refused long before it is all in memory.
    const std::vector<std::uint8_t> bomb = gzipText(std::string(64 << 20, ' '));
    EXPECT_LT(bomb.size(), 1u << 20);
    EXPECT_THAT(decodeReferenceFrameBytes(bomb, 1 << 20).error.value_or(""), HasSubstr("whitespace"));
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Files made to cost memory: each is refused once a bounded part of it is
// inflated, however far the whole would unpack.
TEST(StillFile, HostileFilesAreRefusedAfterInflatingLittle)
{
    // Puts the size keys ahead of "bytes", so the reader already knows that the frame needs 24
    // bytes and can refuse a longer string as it arrives.
    const std::string sized = R"({"width":6,"height":2,"format":7,"timestamp":0,)";
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* error;
    } cases[] = {
        {"gzip'd spaces", gzipText(std::string(64 << 20, ' ')), "whitespace"},
        {"deep nesting", gzipText(R"({"width":)" + std::string(20'000'000, '[')), "nested array"},
        {"nesting under an unknown key", gzipText(R"({"extra":{"a":1}})"), "nested object"},
        {"bytes far beyond the frame's size", gzipText(sized + R"("bytes":")" + std::string(64 << 20, 'A')), "exceeds"},
        {"a long key", gzipText("{\"" + std::string(64 << 20, 'k')), "too long"},
        {"a long number", gzipText(R"({"width":)" + std::string(64 << 20, '1')), "too long"},
        {"data after the gzip stream", concat(gzipText(sampleJson().dump()), {0x1f, 0x8b, 0, 0}), "after the gzip"},
        {"a second gzip stream", concat(gzipText(sampleJson().dump()), gzipText("{}")), "after the gzip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.file.size(), 1u << 20);
        const StillDecodeResult read = decodeReferenceFrameBytes(c.file, maxStillJsonBytes());
        EXPECT_FALSE(read.frame);
        EXPECT_THAT(read.error.value_or(""), HasSubstr(c.error));
        EXPECT_LE(read.inflatedBytes, 1u << 20);
    }
}

// The reader holds the frame, the thumbnail and a small constant, whatever
// the strings decode to: buffers are sized once from the declared frame.
TEST(StillFile, ReaderMemoryStaysAtTheFrameAndThumbnail)
{
    // Static because the lambda below captures nothing and yet passes this value on by reference,
    // which an automatic local would not allow.
    static constexpr std::int64_t kSide = 512;
    constexpr std::size_t kFrame = kSide * kSide * 4;
    constexpr std::size_t kConstant = 64 * 1024;
    const auto still = [](std::size_t bytes, std::size_t thumbnail, std::int64_t width) {
        StillJson json = sampleJson();
        json["width"] = width;
        json["height"] = kSide;
        json["format"] = static_cast<int>(qrw_rocl_pixfmt_bgra_8888);
        json["bytes"] = base64::encode(std::vector<std::uint8_t>(bytes, 7));
        json["thumbnail"] = base64::encode(std::vector<std::uint8_t>(thumbnail, 9));
        return gzipText(json.dump());
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::size_t keptBytes;
        std::size_t keptThumbnail;
    } cases[] = {
        {"two bytes more than the frame", still(kFrame + 2, ReferenceFrame::kThumbnailBytes, kSide), kFrame + 2,
         ReferenceFrame::kThumbnailBytes},
        {"a thumbnail as large as the frame", still(16, kFrame, kSide), 16, ReferenceFrame::kThumbnailBytes + 1},
        {"a width no frame has", still(kFrame, 16, 0), 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StillDecodeResult read = decodeReferenceFrameBytes(c.file, maxStillJsonBytes());
        ASSERT_TRUE(read.frame) << read.error.value_or("");
        EXPECT_EQ(read.frame->bytes.size(), c.keptBytes);
        EXPECT_LE(read.frame->bytes.capacity(), kFrame + kConstant);
        EXPECT_EQ(read.frame->thumbnail->size(), c.keptThumbnail);
        EXPECT_LE(read.frame->thumbnail->capacity(), ReferenceFrame::kThumbnailBytes + kConstant);
    }
    // A file written in another key order, bytes ahead of the size, reads
    // the same.
    StillJson reordered = StillJson::object();
    const StillJson original = sampleJson();
    reordered["bytes"] = original["bytes"];
    for (const char* key : {"width", "height", "format", "timestamp", "thumbnail"}) {
        reordered[key] = original[key];
    }
    const StillDecodeResult read = decodeReferenceFrameBytes(gzipText(reordered.dump()), maxStillJsonBytes());
    ASSERT_TRUE(read.frame) << read.error.value_or("");
    EXPECT_EQ(read.frame->bytes, base64::decode(original["bytes"].get<std::string>()));
}

// The codec itself holds the rule, so code that decompresses without the still reader gets it too:
// one stray zero byte is refused just like a whole second stream.
TEST(StillGzipCodec, DecompressionRefusesDataAfterTheStream)
{
    const std::vector<std::uint8_t> one = gzipText("{}");
    EXPECT_EQ(stillGzipCodec::decompress(one, 1024), "{}");
    for (const auto& file : {concat(one, {0}), concat(one, one)}) {
        EXPECT_THROW(stillGzipCodec::decompress(file, 1024), FormatError);
    }
}

// What the program writes, and the little whitespace a hand edit adds, reads.
TEST(StillFile, CompactFilesAndAFewSpacesRead)
{
    StillJson noThumbnailKey = sampleJson();
    noThumbnailKey.erase("thumbnail");
    const ReferenceFrame withThumbnail = sampleFrame(at(2025, 4, 4, 10, 15, 30, 0), true);
    const struct {
        const char* name;
        std::string json;
        bool thumbnail;
    } cases[] = {
        {"compact", sampleJson().dump(), false},
        {"thumbnail", toStillJson(withThumbnail).dump(), true},
        {"no thumbnail key", noThumbnailKey.dump(), false},
        {"indented", sampleJson().dump(2) + "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StillDecodeResult read = decodeReferenceFrameBytes(gzipText(c.json), maxStillJsonBytes());
        ASSERT_TRUE(read.frame) << read.error.value_or("");
        // The sample's bytes do not depend on the thumbnail, so this one frame serves as the
        // expected value for the whole table.
        EXPECT_EQ(read.frame->bytes, withThumbnail.bytes);
        EXPECT_EQ(read.frame->thumbnail.has_value(), c.thumbnail);
        if (c.thumbnail) {
            EXPECT_EQ(read.frame->thumbnail, withThumbnail.thumbnail);
        }
    }
}

// The file is made a slice at a time; it holds exactly the compact JSON.
TEST(StillFile, ContentIsTheCompactJsonOfTheRecord)
{
    // A multiple of three: 196,608 bytes become 262,144 characters with no padding. A slice of
    // another length would put '=' in the middle of the string.
    constexpr std::size_t kSlice = 3 * (1 << 16);
    const struct {
        const char* name;
        std::size_t bytes;
        bool thumbnail;
    } cases[] = {
        {"no bytes", 0, false},
        {"one byte", 1, true},
        {"two bytes", 2, false},
        {"one group", 3, true},
        {"one slice", kSlice, false},
        {"a slice and a byte", kSlice + 1, true},
        {"slices and two bytes", 3 * kSlice + 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One microsecond before the epoch, so the sliced writer must also round to -1 as the JSON
        // conversion does. The byte count need not match the 6 x 2 size, since this test concerns
        // the text and not the render.
        ReferenceFrame frame = sampleFrame(at(1969, 12, 31, 23, 59, 59, 999'999), c.thumbnail);
        frame.bytes.resize(c.bytes);
        std::iota(frame.bytes.begin(), frame.bytes.end(), std::uint8_t{0});
        EXPECT_EQ(stillGzipCodec::decompress(stillFileContent(frame), maxStillJsonBytes()), toStillJson(frame).dump());
    }
}

// Runs the reader with chosen limits on a file in memory. The source hands over the whole file on
// its first call and an empty span on the next, which marks the end. The span points into the
// caller's vector, so that must live until the read returns.
StillReader::Result readWithLimits(const std::vector<std::uint8_t>& file, const StillReader::Limits& limits)
{
    bool given = false;
    return StillReader::read(
        [&]() -> std::span<const std::uint8_t> {
            if (given) {
                return {};
            }
            given = true;
            return file;
        },
        limits);
}

// "bytes" ahead of the size keys never grow past the largest frame, are
// refused beyond it, and keep no more than the declared frame once it is read.
TEST(StillFile, BytesAheadOfTheSizeAreBoundByTheFrame)
{
    // The real bound: the largest frame of the largest format.
    for (int f = qrw_rocl_pixfmt_none; f <= static_cast<int>(qrw_rocl_pixfmt_uyvy_10bit_422); ++f) {
        const auto bytes = frameByteSize(static_cast<qrw_rocl_pixfmt_e>(f), kMaxFrameDimension, kMaxFrameDimension);
        EXPECT_LE(bytes.value_or(0), static_cast<std::int64_t>(StillReader::kLargestFrameBytes));
    }
    EXPECT_EQ(frameByteSize(qrw_rocl_pixfmt_bgra_8888, kMaxFrameDimension, kMaxFrameDimension),
              static_cast<std::int64_t>(StillReader::kLargestFrameBytes));

    // Stands in for the real bound so that the test files stay small.
    constexpr std::size_t kLargest = 100'000;
    constexpr std::size_t kDeclaredFrame = 24; // 6 x 2 UYVY
    // What a sized read may keep beyond the frame: the rest of its bound.
    constexpr std::size_t kSlack = 64 * 1024;
    const auto bytesFirst = [](std::size_t bytes, const std::string& rest) {
        return gzipText(R"({"bytes":")" + base64::encode(std::vector<std::uint8_t>(bytes, 5)) + R"(",)" + rest + "}");
    };
    const std::string sized = R"("width":6,"height":2,"format":7,"timestamp":0)";
    const std::string unsized = R"("width":0,"height":2,"format":7,"timestamp":0)";
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::optional<std::size_t> kept; // none: refused
        std::size_t capacity;
    } cases[] = {
        {"the largest frame, no frame declared", bytesFirst(kLargest, unsized), 0, 0},
        {"the largest frame before a small size", bytesFirst(kLargest, sized), kDeclaredFrame + kSlack,
         kDeclaredFrame + kSlack},
        {"one byte more than the largest frame", bytesFirst(kLargest + 1, sized), std::nullopt, kLargest},
        {"fifty largest frames", bytesFirst(50 * kLargest, sized), std::nullopt, kLargest},
        {"the declared frame exactly", bytesFirst(kDeclaredFrame, sized), kDeclaredFrame, kLargest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StillReader::Result read =
            readWithLimits(c.file, {.maxContentBytes = maxStillJsonBytes(), .maxFrameBytes = kLargest});
        // Tests whether a value is set, not whether it is zero: a kept size of 0 is a successful
        // read that holds no bytes.
        if (!c.kept) {
            EXPECT_FALSE(read.frame);
            EXPECT_THAT(read.error.value_or(""), HasSubstr("more than the largest frame"));
            // Refused at the largest frame, not at the string's end.
            EXPECT_LE(read.inflatedBytes, 4 * kLargest);
            continue;
        }
        ASSERT_TRUE(read.frame) << read.error.value_or("");
        EXPECT_LE(read.frame->bytes.size(), *c.kept);
        EXPECT_LE(read.frame->bytes.capacity(), c.capacity);
    }
}

// Members of no meaning are read and dropped; a repeated key takes its
// last value, and a listing keeps the record and thumbnail but no frame.
TEST(StillFile, UnknownMembersAreDroppedAndAListingKeepsNoFrame)
{
    const ReferenceFrame frame = sampleFrame(at(2025, 4, 4, 10, 15, 30, 0), true);
    // Ahead of the size keys: behind them only the frame's strings fit.
    std::string json = R"({"width":7)";
    for (int i = 0; i < 20'000; ++i) {
        json += R"(,"extra)" + std::to_string(i) + R"(":"x")";
    }
    // Drops the opening brace of the frame's own JSON, so that its members continue the object
    // begun above.
    json += "," + toStillJson(frame).dump().substr(1);
    const StillDecodeResult read = decodeReferenceFrameBytes(gzipText(json), maxStillJsonBytes());
    ASSERT_TRUE(read.frame) << read.error.value_or("");
    EXPECT_EQ(read.frame->width, frame.width);
    EXPECT_EQ(read.frame->bytes, frame.bytes);

    QTemporaryDir documents;
    const QString path = writeReferenceFrameFile(documents.path(), QString("Set A"), frame);
    const StillDecodeResult listed = decodeReferenceFrameFile(path, StillReader::FrameBytes::skip);
    ASSERT_TRUE(listed.frame) << listed.error.value_or("");
    EXPECT_TRUE(listed.frame->bytes.empty());
    EXPECT_EQ(listed.frame->thumbnail, frame.thumbnail);
    EXPECT_EQ(listed.frame->timestamp, frame.timestamp);

    // A listing reads past the frame unchecked: a still whose frame is not
    // base64 lists with its thumbnail and fails when it is opened.
    StillJson broken = toStillJson(frame);
    // One character is not a complete base64 group, so decoding it fails.
    broken["bytes"] = "A";
    QFile file(path);
    // Opening for writing empties the existing file, so the new content replaces the still and is
    // not appended to it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::vector<std::uint8_t> content = gzipText(broken.dump());
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<qint64>(content.size()));
    file.close();
    const StillDecodeResult brokenListed = decodeReferenceFrameFile(path, StillReader::FrameBytes::skip);
    ASSERT_TRUE(brokenListed.frame) << brokenListed.error.value_or("");
    EXPECT_EQ(brokenListed.frame->thumbnail, frame.thumbnail);
    EXPECT_THAT(decodeReferenceFrameFile(path).error.value_or(""), HasSubstr("base64"));
    // Its thumbnail and keys are still checked.
    broken = toStillJson(frame);
    broken["thumbnail"] = "A";
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::vector<std::uint8_t> badThumbnail = gzipText(broken.dump());
    file.write(reinterpret_cast<const char*>(badThumbnail.data()), static_cast<qint64>(badThumbnail.size()));
    file.close();
    EXPECT_THAT(decodeReferenceFrameFile(path, StillReader::FrameBytes::skip).error.value_or(""), HasSubstr("base64"));
}

} // namespace
} // namespace qrw

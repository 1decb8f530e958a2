/*
 * Exports small stills through exportReferenceFrameToFile and checks the files with decoders other
 * than the exporting code. The expected pixels come from convertFrameToRgba, so the tests compare
 * what was written with what the thumbnail conversion yields. The fixture's still(), exportTo()
 * and file() build the entry, run one export to its end and name a path in the documents folder.
 * The later tests turn to refused paths, failed conversions and writes, leftover temporaries and
 * the message bar, judged by the log, the reported events, the transaction status and the folder's
 * contents.
 */
#include "still_road_fixture.h"
#include "support/file_system_faults.h"

#include "message_bar_service.h"
#include "still_export.h"
#include "still_export_action.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gmock/gmock.h>
#include <stb/stb_image.h>
#include <tiffio.h>

namespace qrw::test {
namespace {

using ::testing::HasSubstr;

std::vector<std::uint8_t> readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// RGBA rows top to bottom, decoded by a reader that is not our encoder.
std::vector<std::uint8_t> decodeWithQt(const QString& path)
{
    // The conversion fixes the byte order as R, G, B, A whatever the file held. A file that Qt
    // cannot read gives a null image and thus an empty vector, which fails the comparison.
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < image.height(); ++y) {
        pixels.insert(pixels.end(), image.constScanLine(y), image.constScanLine(y) + image.width() * 4);
    }
    return pixels;
}

std::vector<std::uint8_t> decodeTiff(const QString& path)
{
    TIFF* file = TIFFOpen(QFile::encodeName(path).constData(), "r");
    EXPECT_NE(file, nullptr);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(file, TIFFTAG_IMAGELENGTH, &height);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    // The top-left orientation is asked for by name, because libtiff's plain RGBA call puts the
    // bottom row first. Each pixel comes packed in one 32-bit value, which the macros below take
    // apart into the byte order of the other decoders.
    EXPECT_EQ(TIFFReadRGBAImageOriented(file, width, height, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
    TIFFClose(file);
    std::vector<std::uint8_t> pixels;
    for (const std::uint32_t abgr : raster) {
        pixels.push_back(static_cast<std::uint8_t>(TIFFGetR(abgr)));
        pixels.push_back(static_cast<std::uint8_t>(TIFFGetG(abgr)));
        pixels.push_back(static_cast<std::uint8_t>(TIFFGetB(abgr)));
        pixels.push_back(static_cast<std::uint8_t>(TIFFGetA(abgr)));
    }
    return pixels;
}

std::vector<std::uint8_t> decodeTga(const QString& path)
{
    const std::vector<std::uint8_t> bytes = readAll(path);
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 asks for four channels whatever the file holds, so the size below is counted
    // with 4 and not with channels. The buffer belongs to stb and is copied before it is freed.
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    EXPECT_NE(pixels, nullptr);
    std::vector<std::uint8_t> out(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return out;
}

// The quantisation values of the file's first table: all 1 at quality 100.
std::vector<int> jpegQuantisation(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
        // FF DB marks a quantisation table. Two length bytes and one byte for precision and table
        // number follow, so the 64 values start 5 bytes after the marker: with the marker at 20
        // they are bytes 25 to 88.
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB) {
            return {bytes.begin() + static_cast<std::ptrdiff_t>(i) + 5,
                    bytes.begin() + static_cast<std::ptrdiff_t>(i) + 69};
        }
    }
    return {};
}

// Each component's sampling factors (horizontal << 4 | vertical) from the
// frame header: 0x11 for all three when chroma is kept at full resolution.
std::vector<int> jpegSamplingFactors(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i + 10 < bytes.size(); ++i) {
        // FF C0 starts a baseline frame header and FF C2 a progressive one. After the marker come
        // length (2 bytes), precision (1), height (2) and width (2), which puts the component
        // count at i + 9. Each component then takes three bytes, the sampling factors in the
        // middle: i + 11, i + 14 and i + 17 for three components.
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            const int components = bytes[i + 9];
            std::vector<int> factors;
            for (int c = 0; c < components && i + 12 + 3 * c < bytes.size(); ++c) {
                factors.push_back(bytes[i + 11 + 3 * c]);
            }
            return factors;
        }
    }
    return {};
}

// UYVY whose chroma changes every row (red rows over green rows): 4:2:2
// carries it, a 4:2:0 file would average each pair of rows into grey.
ReferenceFrame rowStripedUyvy(std::int64_t width, std::int64_t height)
{
    // Taken for its size and format fields; the loops overwrite the pixel bytes.
    ReferenceFrame frame = twoColourUyvy(width, height);
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; x += 2) {
            // Four bytes hold two pixels that share U and V, hence the step of 2 and the need for
            // an even width. Rows follow each other without padding: at width 64, row 1, column 2
            // starts at byte (64 + 2) * 2 = 132.
            std::uint8_t* p = frame.bytes.data() + (y * width + x) * 2;
            const bool red = y % 2 == 0;
            p[0] = red ? 102 : 54; // U
            p[1] = red ? 81 : 145; // Y
            p[2] = red ? 240 : 34; // V
            p[3] = p[1];
        }
    }
    return frame;
}

class StillExportTest : public StillRoadTest {
protected:
    // RGB 888 is the one other format built here, with 64 * 36 * 3 = 6912 bytes to match it; any
    // other argument leaves the UYVY frame as it is.
    StillEntryPtr still(qrw_rocl_pixfmt_e format = qrw_rocl_pixfmt_uyvy_422)
    {
        ReferenceFrame frame = twoColourUyvy(64, 36);
        if (format == qrw_rocl_pixfmt_rgb_888) {
            frame.format = format;
            frame.bytes.assign(64 * 36 * 3, 0x40);
        }
        return std::make_shared<const StillEntry>(StillEntry{std::move(frame), QStringLiteral("/none")});
    }

    // The thumbnail renderer's conversion at full size, as the export must write it.
    static std::vector<std::uint8_t> expectedPixels(const StillEntryPtr& entry)
    {
        ThumbnailOutput output = convertFrameToRgba(entry->frame, standardThumbnailCall());
        EXPECT_EQ(output.result, qrw_rocl_res_ok);
        // The pixels belong to output, so they are copied out before it goes: 64 * 36 * 4 = 9216
        // bytes for the frames used here.
        return {output.pixels.get(), output.pixels.get() + entry->frame.width * entry->frame.height * 4};
    }

    // Runs one export and waits for its end. An empty path stands for a cancelled choice, and an
    // empty result means that nothing was written. The callback writes to locals, so the wait must
    // not be dropped. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::optional<QString> exportTo(const StillEntryPtr& entry, const std::optional<QString>& path)
    {
        bool finished = false;
        std::optional<QString> written;
        exportReferenceFrameToFile(
            entry, [path] { return path; },
            [&](std::optional<QString> result) {
                written = std::move(result);
                finished = true;
            });
        EXPECT_TRUE(waitFor([&finished] { return finished; }));
        return written;
    }

    QString file(const QString& name) const { return documents() + "/" + name; }
};

TEST_F(StillExportTest, LosslessFormatsDecodeToTheConvertedPixels)
{
    const StillEntryPtr entry = still();
    const std::vector<std::uint8_t> expected = expectedPixels(entry);
    // The extension alone picks the encoder, so each name is paired with a reader for its format.
    // Being lossless, these must match in every byte, alpha included.
    const std::pair<const char*, std::function<std::vector<std::uint8_t>(const QString&)>> cases[] = {
        {"still.png", decodeWithQt}, {"still.bmp", decodeWithQt}, {"still.tiff", decodeTiff}, {"still.tga", decodeTga}};
    for (const auto& [name, decode] : cases) {
        ASSERT_EQ(exportTo(entry, file(name)), file(name)) << name;
        EXPECT_EQ(decode(file(name)), expected) << name;
        EXPECT_EQ(m_log.messages(LogServices::gfx).back(), "Exported reference frame to " + file(name).toStdString());
        EXPECT_EQ(reporter().transactions().back().root->status, SpanStatus::ok);
    }
}

TEST_F(StillExportTest, JpegAtQualityHundredAndGifAtTheImageSize)
{
    const StillEntryPtr entry = still();
    const std::vector<std::uint8_t> expected = expectedPixels(entry);
    for (const char* name : {"still.jpeg", "still.jpg"}) {
        ASSERT_TRUE(exportTo(entry, file(name))) << name;
        EXPECT_EQ(jpegQuantisation(readAll(file(name))), std::vector<int>(64, 1)) << name;
        const std::vector<std::uint8_t> decoded = decodeWithQt(file(name));
        ASSERT_EQ(decoded.size(), expected.size());
        long total = 0;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            // Both bytes are promoted to int before the subtraction, so a negative difference does
            // not wrap round.
            total += std::abs(decoded[i] - expected[i]);
        }
        // JPEG stays lossy even at quality 100, so the average difference per byte is limited
        // instead: over 9216 bytes the total must stay below 27648.
        EXPECT_LT(static_cast<double>(total) / static_cast<double>(decoded.size()), 3.0) << name;
    }
    ASSERT_TRUE(exportTo(entry, file("still.gif")));
    EXPECT_EQ(QImage(file("still.gif")).size(), QSize(64, 36));
}

// Each row has a single colour, so the pixels can only show chroma lost between rows; loss between
// columns would show in the sampling factors. The largest single difference is limited here, since
// an average could hide a few bad rows.
TEST_F(StillExportTest, JpegKeepsChromaOfEveryRowAndColumn)
{
    const auto entry = std::make_shared<const StillEntry>(StillEntry{rowStripedUyvy(64, 36), QStringLiteral("/none")});
    const std::vector<std::uint8_t> expected = expectedPixels(entry);
    ASSERT_TRUE(exportTo(entry, file("still.jpg")));
    EXPECT_EQ(jpegSamplingFactors(readAll(file("still.jpg"))), (std::vector<int>{0x11, 0x11, 0x11}));
    const std::vector<std::uint8_t> decoded = decodeWithQt(file("still.jpg"));
    ASSERT_EQ(decoded.size(), expected.size());
    int worst = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        worst = std::max(worst, std::abs(decoded[i] - expected[i]));
    }
    EXPECT_LE(worst, 6);
}

TEST_F(StillExportTest, RefusedPathsWriteNothing)
{
    const StillEntryPtr entry = still();
    struct Case {
        std::optional<QString> path;
        std::string line;
        std::optional<std::string> event;
        SpanStatus status;
    };
    // Extensions are matched exactly: .PNG is refused for its case and .tif although .tiff is
    // accepted. A name that is nothing but .png counts as having no extension. Only an unsupported
    // extension is reported as an event; cancelling or leaving the extension out just writes a log
    // line.
    const Case cases[] = {
        {std::nullopt, "Export cancelled", std::nullopt, SpanStatus::cancelled},
        {file("still.PNG"), "Unsupported export format: \".PNG\"", "warning", SpanStatus::aborted},
        {file("still.tif"), "Unsupported export format: \".tif\"", "warning", SpanStatus::aborted},
        {file("still"), "No file extension provided for export", std::nullopt, SpanStatus::aborted},
        {file(".png"), "No file extension provided for export", std::nullopt, SpanStatus::aborted},
    };
    for (const Case& c : cases) {
        const std::size_t events = reporter().events().size();
        EXPECT_FALSE(exportTo(entry, c.path)) << c.line;
        EXPECT_THAT(m_log.messages(LogServices::gfx).back(), ::testing::StartsWith(c.line));
        EXPECT_EQ(reporter().transactions().back().root->status, c.status) << c.line;
        if (c.event) {
            ASSERT_EQ(reporter().events().size(), events + 1) << c.line;
            EXPECT_EQ(reporter().events().back().level, *c.event);
            EXPECT_EQ(reporter().events().back().message, c.line);
        } else {
            EXPECT_EQ(reporter().events().size(), events) << c.line;
        }
    }
    // Hidden files are listed too, so that a temporary left behind would show, as its name starts
    // with a dot.
    EXPECT_TRUE(QDir(documents()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(StillExportTest, UnconvertibleFormatReportsTheResult)
{
    // The frame's size fits its format, so the refusal comes from the conversion, before any file
    // is created.
    EXPECT_FALSE(exportTo(still(qrw_rocl_pixfmt_rgb_888), file("still.png")));
    EXPECT_THAT(m_log.messages(LogServices::gfx).back(),
                ::testing::StartsWith("Failed to convert reference frame for export\n"));
    EXPECT_EQ(reporter().events().back().level, "error");
    EXPECT_EQ(reporter().events().back().message, "Failed to convert reference frame for export: qrw_rocl_result_e::"
                                                  "\"qrw_rocl_result_e.qrw_rocl_res_format_not_supported\"");
    EXPECT_EQ(reporter().transactions().back().root->status, SpanStatus::internalError);
    EXPECT_FALSE(QFileInfo::exists(file("still.png")));
}

TEST_F(StillExportTest, ExistingFileIsReplacedWhole)
{
    QFile old(file("still.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Far longer than the new image, whose raw pixels take 9216 bytes, so writing over the start
    // of the old file would leave much of it behind.
    old.write(QByteArray(1'000'000, 'x'));
    old.close();
    ASSERT_TRUE(exportTo(still(), file("still.png")));
    EXPECT_EQ(QImage(file("still.png")).size(), QSize(64, 36));
    EXPECT_EQ(QDir(documents()).entryList(QDir::Files | QDir::Hidden), QStringList{"still.png"});
}

TEST_F(StillExportTest, AnExportSweepsWhatAKilledExportLeftInItsFolder)
{
    const QStringList left = test::leaveAKilledWrite(documents(), [&] { exportTo(still(), file("first.png")); });
    ASSERT_EQ(left.size(), 1);
    ASSERT_TRUE(left.front().startsWith(".first.png-")) << left.front().toStdString();
    // Temporaries of names that are no export stay: other writers' own.
    QFile other(file(".notes.txt-aB3xY9.part"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Dated an hour before the program started, so that it cannot be spared for being recent; its
    // name is what must keep it.
    std::filesystem::last_write_time(other.fileName().toStdString(),
                                     userFileWrite::programStart() - std::chrono::hours(1));
    // Exported under another name on purpose: the sweep must also clear temporaries of other
    // exports in the folder, here the one of first.png.
    ASSERT_TRUE(exportTo(still(), file("second.tga")));
    EXPECT_EQ(QDir(documents()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({".notes.txt-aB3xY9.part", "second.tga"}));
}

TEST_F(StillExportTest, MessageBarTellsTheOutcome)
{
    QWidget window;
    window.resize(800, 600);
    // This state is shared beyond the fixture, so the test empties it again at its end.
    selectedStillState().replace(still());
    const auto exportAndWait = [&](const QString& path) {
        const std::size_t lines = m_log.messages(LogServices::gfx).size();
        exportSelectedStill(window, [path] { return std::optional<QString>(path); });
        // exportSelectedStill is given no callback for its end, so a new log line serves as the
        // sign. The events are processed afterwards to let the message bar catch up before its
        // text is read.
        EXPECT_TRUE(waitFor([&] { return m_log.messages(LogServices::gfx).size() > lines; }));
        QApplication::processEvents();
    };

    // A folder that is a plain file: the write fails, reported, nothing escapes.
    QFile blocker(file("folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    exportAndWait(file("folder/still.png"));
    EXPECT_EQ(MessageBarService::of(window).currentText(), "Error exporting frame");
    EXPECT_THAT(
        m_log.messages(LogServices::gfx).back(),
        ::testing::StartsWith("Failed to write exported frame to " + file("folder/still.png").toStdString() + ": "));
    EXPECT_EQ(reporter().events().back().level, "error");

    // Hides the error first, so that the text read next has to come from the second export.
    MessageBarService::of(window).hideCurrent();
    exportAndWait(file("still.png"));
    EXPECT_EQ(MessageBarService::of(window).currentText(), "Frame exported to " + file("still.png"));
    ASSERT_NE(MessageBarService::of(window).current()->actionButton(), nullptr);
    EXPECT_EQ(MessageBarService::of(window).current()->actionButton()->text(), "Reveal in Explorer");
    selectedStillState().replace(nullptr);
}

} // namespace
} // namespace qrw::test

/*
 * Exports a still as an image file. The path is chosen and its extension checked first, so a
 * cancelled dialog or an unknown format starts no worker. The worker reads the still's file and
 * renders RGBA pixels; the completion callback encodes them, sweeps old temporaries from the
 * target folder and replaces the file. Each way out finishes the transaction and calls `done`
 * once.
 */
#include "still_export.h"

#include "app_logger.h"
#include "crash_reporter.h"
#include "one_shot_job.h"
#include "renderer_enums.h"
#include "user_file_write.h"

#include <QFileInfo>

#include <memory>
#include <stdexcept>

namespace qrw {

namespace {

struct ExtensionEntry {
    const char* extension;
    ExportFormat format;
};

// Two extensions may share one format, as .jpg and .jpeg do. The sweep for stale temporaries uses
// this table too, so a new entry also widens what it may remove.
constexpr ExtensionEntry kExtensions[] = {
    {".png", ExportFormat::png}, {".jpg", ExportFormat::jpg}, {".jpeg", ExportFormat::jpg},
    {".bmp", ExportFormat::bmp}, {".gif", ExportFormat::gif}, {".tiff", ExportFormat::tiff},
    {".tga", ExportFormat::tga},
};

} // namespace

std::string exportFormatText(ExportFormat format)
{
    // Indexed by the enum's value, so the names must keep the order in which ExportFormat declares
    // them.
    constexpr const char* names[] = {"png", "jpg", "bmp", "gif", "tiff", "tga"};
    return std::string("ExportFormat.") + names[static_cast<int>(format)];
}

QString exportExtension(const QString& path)
{
    // Cutting at the last slash keeps a dot in a folder name out of it: /a.b/shot has no
    // extension, /a.b/shot.v2.png has .png. Without a slash the index is -1 and the whole path
    // remains.
    const QString name = path.mid(path.lastIndexOf(QChar('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QChar('.'));
    // Covers both no dot (-1) and a leading one (0), so a file named just .png has no extension.
    if (dot <= 0) {
        return {};
    }
    return name.mid(dot);
}

int removeStaleExportTemporaries(const QString& folder)
{
    return userFileWrite::removeStaleTempFiles(
        folder,
        [](std::string_view prefix) {
            // The prefix is judged by the same two functions that accept an export path, so files
            // with other extensions are left alone.
            return exportFormatFor(
                       exportExtension(QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()))))
                .has_value();
        },
        userFileWrite::programStart());
}

std::optional<ExportFormat> exportFormatFor(const QString& extension)
{
    for (const ExtensionEntry& entry : kExtensions) {
        if (extension == QLatin1String(entry.extension)) {
            return entry.format;
        }
    }
    return std::nullopt;
}

ThumbnailOutput convertFrameToRgba(const ReferenceFrame& frame, const ThumbnailCall& call, NativeAllocate allocate)
{
    return renderFrameToRgba(
        frame, FrameSize{static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)}, call,
        allocate);
}

std::vector<std::uint8_t> encodeExport(ExportFormat format, const imageEncoders::RgbaImage& image)
{
    switch (format) {
    case ExportFormat::png:
        return imageEncoders::png(image);
    case ExportFormat::jpg:
        return imageEncoders::jpeg(image);
    case ExportFormat::bmp:
        return imageEncoders::bmp(image);
    case ExportFormat::gif:
        return imageEncoders::gif(image);
    case ExportFormat::tiff:
        return imageEncoders::tiff(image);
    case ExportFormat::tga:
        return imageEncoders::tga(image);
    }
    // The switch has no default, so this is reached only by a value outside the enum.
    throw ArgumentError("Unknown export format");
}

void exportReferenceFrameToFile(const StillEntryPtr& entry, const ExportPathChooser& choosePath,
                                std::function<void(std::optional<QString>)> done, ThumbnailCall call)
{
    std::shared_ptr<PerformanceSpan> transaction =
        crashReporter().startTransaction("Export Reference Frame", "export_reference_frame");
    // Asked in the caller's thread; nothing goes on until the chooser returns.
    const std::optional<QString> path = choosePath();
    if (!path) {
        logInfo("Export cancelled", LogServices::gfx);
        transaction->finish(SpanStatus::cancelled);
        done(std::nullopt);
        return;
    }
    const QString extension = exportExtension(*path);
    const std::optional<ExportFormat> format = exportFormatFor(extension);
    if (!format) {
        // An unknown extension is also reported as a warning, while a name without one is just
        // logged.
        if (!extension.isEmpty()) {
            const std::string message = "Unsupported export format: \"" + extension.toStdString() + "\"";
            logError(message, LogServices::gfx);
            crashReporter().captureMessage(message, "warning");
        } else {
            logError("No file extension provided for export", LogServices::gfx);
        }
        transaction->finish(SpanStatus::aborted);
        done(std::nullopt);
        return;
    }
    runOneShotJob<ThumbnailOutput>(
        applicationContext(),
        [entry, call = std::move(call)] {
            // The entry's listed record carries no raw bytes, so the still is read from its file
            // here, and the conversion gets that loaded frame rather than entry->frame.
            return renderStillFile(*entry, "Cannot read " + entry->path.toStdString(),
                                   [&call](const ReferenceFrame& loaded) { return convertFrameToRgba(loaded, call); });
        },
        [entry, path = *path, format = *format, transaction, done = std::move(done)](ThumbnailOutput output) {
            if (output.result != qrw_rocl_res_ok) {
                // The pixels are not needed on this path and go before the reporting.
                output.pixels.reset();
                // Without an error text the name of the result code stands in as the cause.
                const std::runtime_error cause(output.error.value_or(enumText(output.result)));
                logError("Failed to convert reference frame for export", LogServices::gfx, &cause);
                crashReporter().captureMessage("Failed to convert reference frame for export: qrw_rocl_result_e::\""
                                                   + enumText(output.result) + "\"",
                                               "error");
                transaction->finish(SpanStatus::internalError);
                done(std::nullopt);
                return;
            }
            try {
                const imageEncoders::RgbaImage image{output.pixels.get(),
                                                     static_cast<std::uint32_t>(entry->frame.width),
                                                     static_cast<std::uint32_t>(entry->frame.height)};
                const std::vector<std::uint8_t> bytes = encodeExport(format, image);
                // `image` merely points into these pixels, so they can be released only after
                // encoding; doing it here frees them before the file is written.
                output.pixels.reset();
                // Inside the try, so an exception from the sweep ends the export as a failed write
                // does.
                removeStaleExportTemporaries(QFileInfo(path).absolutePath());
                userFileWrite::replaceFile(path, bytes);
            } catch (const std::exception& e) {
                const std::string message = "Failed to write exported frame to " + path.toStdString() + ": " + e.what();
                logError(message, LogServices::gfx);
                crashReporter().captureMessage(message, "error");
                transaction->finish(SpanStatus::internalError);
                done(std::nullopt);
                return;
            }
            // Success is announced outside the try, so an exception from `done` is not taken for a
            // failed write and `done` is not called twice.
            transaction->finish(SpanStatus::ok);
            logInfo("Exported reference frame to " + path.toStdString(), LogServices::gfx);
            done(path);
        });
}

} // namespace qrw

#pragma once

#include "image_encoders.h"
#include "native_buffer.h"
#include "selected_still_state.h"
#include "still_thumbnails.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qrw {

// The encodings of an exported still.
enum class ExportFormat { png, jpg, bmp, gif, tiff, tga };

// "ExportFormat.png" and so on.
std::string exportFormatText(ExportFormat format);

// The last path component from its last dot on, the dot included; empty
// when the component has no dot or only a leading one.
QString exportExtension(const QString& path);

// By the exact, lower-case extension: .png, .jpg, .jpeg, .bmp, .gif, .tiff,
// .tga; none for anything else (.PNG and .tif included).
std::optional<ExportFormat> exportFormatFor(const QString& extension);

// The worker body: the raw frame decoded to RGBA at its own size by the
// CPU thumbnail renderer.
ThumbnailOutput convertFrameToRgba(const ReferenceFrame& frame, const ThumbnailCall& call,
                                   NativeAllocate allocate = allocateNativeBuffer);

std::vector<std::uint8_t> encodeExport(ExportFormat format, const imageEncoders::RgbaImage& image);

// Removes the temporary files that an export of a killed run left in
// `folder` (those of a name with an export extension, older than this run).
// The exports' folders are the user's choice and not remembered, so each
// export sweeps the folder it writes into. Gives how many.
int removeStaleExportTemporaries(const QString& folder);

// What the export asks its surroundings: the path from the save dialog, or
// none when cancelled.
using ExportPathChooser = std::function<std::optional<QString>()>;

// The still as an image file: the path is chosen, the extension picks the
// encoder, the frame is converted in a one-shot worker, encoded and written
// whole (an existing file is replaced only once the new one is complete).
// `done` gets the written path, or none when nothing was written; every
// outcome is logged in category gfx and the failures reported. Never raises.
void exportReferenceFrameToFile(const StillEntryPtr& entry, const ExportPathChooser& choosePath,
                                std::function<void(std::optional<QString>)> done,
                                ThumbnailCall call = standardThumbnailCall());

} // namespace qrw

#pragma once

#include "still_export.h"

#include <QString>

class QWidget;

namespace qrw {

// The save dialog of an export: modal to `parent`, filtered to the seven
// extensions; none when cancelled.
std::optional<QString> chooseExportPath(QWidget* parent);

// Exports the selected still and tells the outcome in a message bar on
// `host`'s window: "Frame exported to <path>" with "Reveal in Explorer", or
// "Error exporting frame". Nothing without a selected still; nothing shown
// when `host` is gone by the time the export ends. UI thread.
void exportSelectedStill(QWidget& host, const ExportPathChooser& choosePath);
void exportSelectedStill(QWidget& host);

// Shows the file in the desktop's file manager (Explorer on Windows, the
// FileManager1 service elsewhere), or opens its folder when there is none.
void revealInExplorer(const QString& path);

} // namespace qrw

#pragma once

#include <QString>
#include <QStringList>

namespace qrw {

// Registers the application's font files at start and makes the family names
// the views use resolve to the families the files report ("Open Sans" is
// asked for as "OpenSans"). Needs a QGuiApplication; UI thread.
class FontRegistry {
public:
    // The folder of the installation that holds the font files.
    static QString defaultFolder();

    // The name the views use for a family a font file reports; the family
    // itself when it needs no mapping.
    static QString appFamilyFor(const QString& reportedFamily);

    // Registers every font file in the folder; gives the app names of the
    // families that were added. Files that do not load are logged and skipped.
    static QStringList registerFolder(const QString& folder);
};

} // namespace qrw

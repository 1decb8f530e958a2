#pragma once

#include <QString>

// The per-user application folder on Windows is <roaming AppData>/<company>/
// <product>, the names the executable's version information carries. They
// are text of a file the user may have edited, so each becomes a folder name
// that Windows accepts before it is joined.
namespace qrw {

struct ApplicationNames {
    QString company;
    QString product;
};

// The names of an executable without version information (a test program).
inline const ApplicationNames kFallbackApplicationNames{QStringLiteral("Brellwick"), QStringLiteral("Quarvo")};

// `name` as one folder name: each character Windows forbids in a name
// (< > : " / \ | ? * and the controls) becomes '_', and spaces and periods
// at the ends go (Windows drops the trailing ones itself, so "A." and "A"
// would be one folder). `fallback` when nothing is left or when the name is
// a device name (CON, NUL, COM1, ... also with an extension).
QString folderNameFrom(const QString& name, const QString& fallback);

// `base`/company/product, each name made a folder name with its fallback
// from kFallbackApplicationNames.
QString applicationFolderPath(const QString& base, const ApplicationNames& names);

} // namespace qrw

/*
 * Turns free text into folder names and joins two of them below a base path. The order of the
 * steps matters: forbidden characters are replaced first, then the ends are trimmed, and only the
 * trimmed result is tested for being empty or a device name.
 */
#include "application_folder_name.h"

#include <QStringList>

namespace qrw {

namespace {

bool isForbiddenInName(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c);
}

// The names Windows keeps for devices in every folder, whatever follows a period.
bool isDeviceName(const QString& name)
{
    // Only the part before the first period counts, without regard to case or outer spaces: "nul
    // .txt" gives "NUL" and matches, while "COM10" does not.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList kDevices = [] {
        QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (char digit = '1'; digit <= '9'; ++digit) {
            devices << QStringLiteral("COM") + QLatin1Char(digit) << QStringLiteral("LPT") + QLatin1Char(digit);
        }
        return devices;
    }();
    return kDevices.contains(stem);
}

} // namespace

QString folderNameFrom(const QString& name, const QString& fallback)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (isForbiddenInName(c)) {
            c = QLatin1Char('_');
        }
    }
    qsizetype begin = 0;
    qsizetype end = safe.size();
    while (begin < end && (safe[begin] == QLatin1Char(' ') || safe[begin] == QLatin1Char('.'))) {
        ++begin;
    }
    while (end > begin && (safe[end - 1] == QLatin1Char(' ') || safe[end - 1] == QLatin1Char('.'))) {
        --end;
    }
    // For example, " ..a:b. " becomes "a_b", and "..." becomes empty and yields the fallback.
    safe = safe.mid(begin, end - begin);
    if (safe.isEmpty() || isDeviceName(safe)) {
        return fallback;
    }
    return safe;
}

QString applicationFolderPath(const QString& base, const ApplicationNames& names)
{
    return base + QLatin1Char('/') + folderNameFrom(names.company, kFallbackApplicationNames.company) + QLatin1Char('/')
           + folderNameFrom(names.product, kFallbackApplicationNames.product);
}

} // namespace qrw

/*
 * Builds Explorer's select argument by text work alone, without asking the file system. The path
 * is split into a root and a rest, with the working folder filling in whatever is missing; the
 * rest is then cut into segments, resolved and joined again. Slashes must be turned into
 * backslashes first, because the splitting looks only for backslashes.
 */
#include "explorer_selection.h"

#include <QStringList>

#include <optional>

namespace qrw {

namespace {

constexpr QChar kSeparator = u'\\';

struct RootedPath {
    // "c:" or "\\server\share"
    QString root;
    // What follows the root. From rootOf it is empty or starts with a backslash, so "c:\a\b" gives
    // "c:" and "\a\b".
    QString rest;
};

bool startsWithDrive(const QString& path)
{
    // isLetter also accepts letters such as é, so the limit of 0x80 narrows it to A to Z in either
    // case.
    return path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 0x80 && path[1] == u':';
}

// The root of an absolute path (backslashes only); none for a relative one.
std::optional<RootedPath> rootOf(const QString& path)
{
    if (path.startsWith(QStringLiteral("\\\\"))) {
        // In "\\server\share\a" the separators are found at 8 and 14, giving the root
        // "\\server\share" and the rest "\a". With no separator after the share, the whole path is
        // the root.
        const qsizetype server = path.indexOf(kSeparator, 2);
        const qsizetype share = server < 0 ? -1 : path.indexOf(kSeparator, server + 1);
        if (share < 0) {
            return RootedPath{path, QString()};
        }
        return RootedPath{path.left(share), path.mid(share)};
    }
    // The separator is required: "c:name" is relative to a folder on that drive and has no root
    // here.
    if (startsWithDrive(path) && path.size() > 2 && path[2] == kSeparator) {
        return RootedPath{path.left(2), path.mid(2)};
    }
    return std::nullopt;
}

// `path` made absolute against `working`, which is absolute.
RootedPath absoluteOf(const QString& path, const QString& working)
{
    // Must come before the test for one leading backslash, which a network path would pass as
    // well.
    if (const std::optional<RootedPath> rooted = rootOf(path)) {
        return *rooted;
    }
    const std::optional<RootedPath> base = rootOf(working);
    if (!base) {
        return RootedPath{QString(), working + kSeparator + path};
    }
    if (startsWithDrive(path)) {
        // "d:name" is relative to the drive's own working folder, which only
        // the working drive's is known of.
        if (path.left(2).compare(base->root, Qt::CaseInsensitive) == 0) {
            return RootedPath{base->root, base->rest + kSeparator + path.mid(2)};
        }
        return RootedPath{path.left(2), kSeparator + path.mid(2)};
    }
    if (path.startsWith(kSeparator)) {
        return RootedPath{base->root, path};
    }
    return RootedPath{base->root, base->rest + kSeparator + path};
}

} // namespace

// For example, "x/../Y.txt" with the working folder "C:/W" gives "/select,c:\w\y.txt".
QString explorerSelectArgument(const QString& path, const QString& workingFolder)
{
    const auto backslashed = [](QString text) { return text.replace(u'/', kSeparator); };
    const RootedPath absolute = absoluteOf(backslashed(path), backslashed(workingFolder));
    QStringList segments;
    // Skipping empty parts drops the leading separator and doubled or trailing ones, so
    // "\a\\.\b\..\c\" leaves a and c.
    for (const QString& segment : absolute.rest.split(kSeparator, Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("..")) {
            // Nothing climbs above the root.
            if (!segments.isEmpty()) {
                segments.removeLast();
            }
        } else if (segment != QLatin1String(".")) {
            segments.append(segment);
        }
    }
    // The separator is added even without segments, so a bare drive comes out as "c:\" and not
    // "c:".
    const QString canonical = absolute.root + kSeparator + segments.join(kSeparator);
    return QStringLiteral("/select,") + canonical.toLower();
}

} // namespace qrw

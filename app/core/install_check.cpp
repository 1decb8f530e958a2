/*
 * Compares files on disk with the digests it is given and turns every mismatch into one failure
 * message. verifyInstallFiles hashes the files that exist with fileMd5Hex and collects the
 * relative paths that fail; startFailureText then builds the single text that both the log and the
 * box receive. Missing and altered files are treated alike, while a read error leaves by exception
 * before any text is built.
 */
#include "install_check.h"

#include "app_errors.h"
#include "app_logger.h"

#include <QCryptographicHash>
#include <QFile>

namespace qrw {

std::string startFailureText(const std::vector<std::string>& failedPaths)
{
    std::string text = "The following files are corrupted or missing:\n";
    for (std::size_t i = 0; i < failedPaths.size(); ++i) {
        // The break goes before each path but the first, so the list ends without one and the
        // advice below brings its own.
        text += (i > 0 ? "\n" : "") + failedPaths[i];
    }
    text += "\nPlease UNINSTALL and then reinstall the application.\n"
            "Reinstalling without uninstalling first may not fix the issue.";
    return text;
}

std::string fileMd5Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemError("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) {
        throw FileSystemError("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return hash.result().toHex().toStdString();
}

bool verifyInstallFiles(AppLogger& logger, const InstallFileDigests& digests, const QString& installFolder,
                        const StartFailureBox& showBox)
{
    logger.addEntry("Checking file integrity...", LogServices::main, nullptr, LogLevel::info);
    if (digests.empty()) {
        logger.addEntry("No file hashes found.", LogServices::main, nullptr, LogLevel::warning);
        return false;
    }
    std::vector<std::string> failed;
    for (const auto& [relativePath, expected] : digests) {
        const QString path = installFolder + QStringLiteral("/") + QString::fromStdString(relativePath);
        // The existence test must come first: fileMd5Hex throws for a file it cannot open, which
        // would end the check instead of listing the missing file.
        if (!QFile::exists(path) || fileMd5Hex(path) != expected) {
            failed.push_back(relativePath);
        }
    }
    if (failed.empty()) {
        logger.addEntry("File integrity check passed.", LogServices::main, nullptr, LogLevel::success);
        return true;
    }
    const std::string text = startFailureText(failed);
    logFatal(logger, text);
    // Calling an empty std::function throws, so without a box the failure is only logged.
    if (showBox) {
        showBox(text, kStartFailureBoxStyle);
    }
    return false;
}

} // namespace qrw

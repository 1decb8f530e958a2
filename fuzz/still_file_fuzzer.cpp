// The still file reader on any file: through decodeReferenceFrameFile, as
// the browser and the stills road read a file, it must answer with a frame
// or an error, never raise, and never read outside what it was given.

#include "still_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

QString& inputPath()
{
    static QString path;
    return path;
}

} // namespace

// The reader prints record errors to the debug output; here that is noise.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QTemporaryDir folder;
    inputPath() = QDir(folder.path()).filePath(QStringLiteral("input.qrstill"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(inputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size))
                   != static_cast<qint64>(size)) {
            __builtin_trap(); // the fuzzer's own folder must take the input
        }
    }
    const qrw::StillDecodeResult read = qrw::decodeReferenceFrameFile(inputPath());
    if (read.frame.has_value() == read.error.has_value()) {
        __builtin_trap(); // exactly one of the two
    }
    return 0;
}

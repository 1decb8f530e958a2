// The still file reader on any bytes: it must answer with a frame or an
// error, never raise, and never read outside what it was given.

#include "still_file.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

// The reader prints record errors to the debug output; here that is noise.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> file(data, data + size);
    const qrw::StillDecodeResult read = qrw::decodeReferenceFrameBytes(file, qrw::maxStillJsonBytes());
    if (read.frame.has_value() == read.error.has_value()) {
        __builtin_trap();  // exactly one of the two
    }
    return 0;
}

// The settings file's text on any bytes: a record, or one of the errors the
// start-up step turns into the "fix or delete" hint; nothing else escapes.

#include "app_errors.h"
#include "settings_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        (void)qrw::SettingsFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const qrw::FormatError&) {
    } catch (const qrw::TypeError&) {
    } catch (const qrw::ArgumentError&) {}
    return 0;
}

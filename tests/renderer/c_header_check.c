/* The public header must stay a valid C header with the same layout; its
   static assertions are checked again here by a C compiler. */
#include "qrw_renderer_opencl.h"

uint64_t qrwCHeaderDeviceCount(void);

uint64_t qrwCHeaderDeviceCount(void)
{
    DevicePointerList list = GetCLDevices();
    const uint64_t count = list.count;
    FreeDevicePointerList(list);
    return count;
}

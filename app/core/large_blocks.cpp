#include "large_blocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qrw {

void mapLargeBlocksApart()
{
#if defined(__GLIBC__)
    // The trim threshold rises with the other; pinned too, a heap gives back
    // its free top from the same size.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kOwnMappingBytes));
#endif
}

} // namespace qrw

// The 8-bit code of a 10-bit video code (0 to 1023). Video levels are
// defined so that a 10-bit code is the 8-bit code times four (64, 512 and 940
// are 16, 128 and 235), so the two low bits are rounded off, halves up, and
// the four codes above 1019 stay at 255. Plain C: the kernel source takes it
// as its first part and the CPU decodes include it, so both convert alike.
#ifndef QRW_TEN_BIT_CODE_H
#define QRW_TEN_BIT_CODE_H

#ifdef __cplusplus
namespace qrw::renderer {
#endif

static inline unsigned int tenBitCodeToEight(unsigned int code)
{
    const unsigned int eight = (code + 2u) >> 2;
    return eight < 255u ? eight : 255u;
}

#ifdef __cplusplus
} // namespace qrw::renderer
#endif

#endif

/*
 * The renderer library's C boundary: every record that crosses it, the enums
 * and the 21 exports. Records use the platform's C layout; the sizes and
 * offsets asserted at the end of this header are part of the interface, so a
 * caller written in any language can lay them out by hand.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* C++ gives the enums a fixed underlying type, so this header sets their width; C before C23 has
   no such syntax, hence the empty form in the other branch. */
#define QRW_ENUM_TYPE(type) : type
#define QRW_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#include <stdbool.h>
#include <uchar.h>
#define QRW_ENUM_TYPE(type)
/* _Static_assert is the C11 spelling. One macro name for both languages holds C and C++ callers to
   the same offsets. */
#define QRW_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(_WIN32)
#if defined(QRW_RENDERER_BUILDING)
/* QRW_RENDERER_BUILDING belongs to the build of the DLL itself; a client that defined it would
   declare these names as exports of its own instead of importing them. */
#define QRW_RENDERER_API __declspec(dllexport)
#elif defined(QRW_RENDERER_STATIC)
/* Linked in from the static core, not called through the DLL. */
#define QRW_RENDERER_API
#else
/* The default for a Windows client, so one that links the static core must define
   QRW_RENDERER_STATIC, or its calls are compiled as DLL imports. */
#define QRW_RENDERER_API __declspec(dllimport)
#endif
#else
/* Keeps the exports visible when the library is compiled with hidden visibility as its default. */
#define QRW_RENDERER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result of the exports that can fail; carried as a u32.
   qrw_rocl_res_waveforms_not_supported: RenderPipeline made every wanted
   image but the waveforms, which the device cannot run; their destinations
   are left untouched. Only a render that wanted a waveform answers it. */
typedef enum qrw_rocl_result_e QRW_ENUM_TYPE(uint32_t){qrw_rocl_res_ok = 0,
                                                       qrw_rocl_res_error = 1,
                                                       qrw_rocl_res_cl_error = 2,
                                                       qrw_rocl_res_format_not_supported = 3,
                                                       qrw_rocl_res_no_device_selected = 4,
                                                       qrw_rocl_res_no_frame = 5,
                                                       qrw_rocl_res_invalid_coordinates = 6,
                                                       qrw_rocl_res_invalid_parameters = 7,
                                                       qrw_rocl_res_missing_kernel_source = 8,
                                                       qrw_rocl_res_kernel_not_loaded = 9,
                                                       qrw_rocl_res_kernel_not_built = 10,
                                                       qrw_rocl_res_kernel_not_found = 11,
                                                       qrw_rocl_res_failed_to_fill_buffer = 12,
                                                       qrw_rocl_res_device_not_found = 13,
                                                       qrw_rocl_res_waveforms_not_supported = 14} qrw_rocl_result_e;

/* Pixel format of a source frame; carried as a u32. */
typedef enum qrw_rocl_pixfmt_e QRW_ENUM_TYPE(uint32_t){
    /* The numbers are the interface: callers pass them as a bare u32, so existing ones must not
       shift. frameByteCount gives the tightly packed size, and 0 for none: 1920 x 1080 takes
       8,294,400 bytes as rgba_8888, 6,220,800 as rgb_888 and 4,147,200 as uyvy_422. */
    qrw_rocl_pixfmt_none = 0,      qrw_rocl_pixfmt_rgba_8888 = 1,      qrw_rocl_pixfmt_bgra_8888 = 2,
    qrw_rocl_pixfmt_argb_8888 = 3, qrw_rocl_pixfmt_bgrx_8888 = 4,      qrw_rocl_pixfmt_bgr_888_inverse_y = 5,
    qrw_rocl_pixfmt_rgb_888 = 6,   qrw_rocl_pixfmt_uyvy_422 = 7,       qrw_rocl_pixfmt_yuyv_422 = 8,
    qrw_rocl_pixfmt_nv12 = 9,      qrw_rocl_pixfmt_uyvy_10bit_422 = 10} qrw_rocl_pixfmt_e;

/* Colour space; 0 picks one from the frame size. Carried as a u32. */
typedef enum qrw_rocl_colorspace_e QRW_ENUM_TYPE(uint32_t){qrw_rocl_colorspace_none = 0, qrw_rocl_colorspace_bt601 = 1,
                                                           qrw_rocl_colorspace_bt709 = 2,
                                                           qrw_rocl_colorspace_bt2020 = 3} qrw_rocl_colorspace_e;

/* Edge detector of focus peaking; an i32 inside PeakingParams. */
typedef enum qrw_rocl_edge_detection_method_e QRW_ENUM_TYPE(int32_t){
    /* The base type is signed to match the int32_t field that carries it, unlike the u32 enums
       above. */
    qrw_rocl_edgedet_sobel = 0, qrw_rocl_edgedet_laplacian = 1} qrw_rocl_edge_detection_method_e;

/* Level of a log message; one byte inside LogEntry8 and LogEntry16. */
typedef enum qrw_com_log_level_e QRW_ENUM_TYPE(uint8_t){qrw_com_log_level_success = 0, qrw_com_log_level_info = 1,
                                                        qrw_com_log_level_warning = 2, qrw_com_log_level_error = 3,
                                                        qrw_com_log_level_fatal = 4} qrw_com_log_level_e;

/* Widen before multiplying the two, as frameByteCount does: 65536 x 65536 is 2^32, which wraps to
   0 in 32 bits. */
typedef struct FrameSize {
    uint32_t width;
    uint32_t height;
} FrameSize;

/* Caller-owned destinations of one render; null means "not wanted"
   (img_rgba must not be null). */
typedef struct DstPointers {
    /* Needs frame width x height x 4 bytes, as does img_false_color when wanted: 8,294,400 for
       1920 x 1080. */
    uint8_t* img_rgba;
    uint8_t* img_false_color;
    /* The five waveforms have a fixed size whatever the frame: 580 x 256 x 4 = 593,920 bytes each. */
    uint8_t* wf_luma;
    uint8_t* wf_rgb;
    uint8_t* wf_rgb_parade;
    /* Field order is not texture slot order: renderImages gives this image slot 14, wf_yuv_parade
       12 and sc_vector 10. */
    uint8_t* wf_rgb_blacks;
    uint8_t* wf_yuv_parade;
    /* The three square scopes take 256 x 256 x 4 = 262,144 bytes each, again independent of the
       frame. */
    uint8_t* sc_vector;
    uint8_t* sc_chroma;
    uint8_t* sc_diamond;
} DstPointers;

/* The fields are signed while FrameSize is unsigned, so comparing the two directly would turn a
   negative left or top into a huge number. */
typedef struct MaskParams {
    uint8_t active;
    /* Spells out the gap that aligns left to 4 bytes, so a caller that lays the record out by hand
       can see it. */
    uint8_t padding[3];
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
} MaskParams;

/* Four single bytes, red first in memory. Read as one u32 on a little-endian machine, red is the
   lowest byte: 255, 128, 0, 255 becomes 0xFF0080FF. */
typedef struct Rgba8 {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
} Rgba8;

typedef struct PeakingParams {
    uint8_t enabled;
    uint8_t padding[3];
    /* An int32_t and not the enum type, because a C compiler may choose another width for the enum
       and so move the fields after it. */
    int32_t edgeDetectionMethod; /* qrw_rocl_edge_detection_method_e */
    /* Rgba8 has size 4 and alignment 1, so it fills bytes 8 to 11 and threshold follows at 12
       without a gap. */
    Rgba8 color;
    float threshold;
    float gain;
} PeakingParams;

typedef struct ZebraParams {
    uint8_t enabled;
    uint8_t padding[3];
    float threshold;
} ZebraParams;

/* SetFalseColorMap takes an array of these and its count; at 8 bytes an entry without padding, 5
   stops span 40 bytes. */
typedef struct FalseColorEntry {
    float value; /* IRE level of this stop */
    Rgba8 color;
} FalseColorEntry;

/* One device as the library describes it. The texts belong to the library
   and stay valid until it is unloaded. */
typedef struct DeviceInfo {
    /* The six pointers fill bytes 0 to 47 only with 64-bit addresses, and the later offsets rest
       on that. */
    char* platformVendor;
    char* platformName;
    char* platformVersion;
    char* deviceVendor;
    char* deviceName;
    char* deviceVersion;
    uint32_t computeUnits;
    uint32_t clockFrequency;
    uint64_t globalMemSize;
    uint64_t maxMemAllocSize;
    uint64_t localMemSize;
    uint64_t maxWorkGroupSize;
    uint64_t maxImg2DWidth;
    uint64_t maxImg2DHeight;
    uint32_t maxSamplers;
    /* Floats need only 4-byte alignment, so no compiler would add this gap by itself. Without it
       ratios would move from 112 to 108 and the fields after it would shift too, while tail
       padding would keep sizeof at 184: only the offset checks would notice. */
    uint8_t padding[4];
    float ratios[8];
    float score;
    uint32_t index;
    float references[8];
} DeviceInfo;

/* The caller owns `items` (return it with FreeDevicePointerList); the records
   it points to belong to the library. */
typedef struct DevicePointerList {
    /* An array of pointers, not of records, so a field is reached as items[i]->deviceName. Only
       the array is given back, not what it points to. */
    const DeviceInfo** items;
    uint64_t count;
} DevicePointerList;

typedef struct LogEntry8 {
    /* A plain byte, since in C the enum itself would normally take the 4 bytes of an int. */
    uint8_t level; /* qrw_com_log_level_e */
    /* text is a pointer and needs 8-byte alignment, so seven bytes follow level. */
    uint8_t padding[7];
    const char* text; /* zero-terminated; length does not count the zero */
    uint64_t length;
} LogEntry8;

typedef struct LogEntry16 {
    uint8_t level; /* qrw_com_log_level_e */
    uint8_t padding[7];
    /* char16_t has 16 bits on both platforms, where wchar_t has 16 on Windows and 32 on Linux. A
       character beyond U+FFFF takes two units, so it adds 2 to length. */
    const char16_t* text; /* UTF-16 code units, zero-terminated */
    uint64_t length;      /* in code units */
} LogEntry16;

/* The record arrives by value, but its text is still a pointer to memory outside it. */
typedef void (*qrw_log_callback8_fn)(LogEntry8 entry);
typedef void (*qrw_log_callback16_fn)(LogEntry16 entry);

/* Per-instance exports: each first creates or finds the instance of
   rendererId and returns that lookup's failure unchanged. */
QRW_RENDERER_API uint32_t RenderPipeline(uint8_t rendererId, const uint8_t* src_data, FrameSize size,
                                         uint32_t pixelFormat, DstPointers dst_pointers, uint32_t colorSpace,
                                         MaskParams mask, PeakingParams peaking, ZebraParams zebra);
QRW_RENDERER_API uint32_t UpdateLUT(uint8_t rendererId, const float* lut, uint32_t size);
QRW_RENDERER_API uint32_t UpdateLUTIntensity(uint8_t rendererId, float intensity);
/* For a binding in another language, enabled is a one-byte bool, not the four-byte BOOL of
   Windows. */
QRW_RENDERER_API uint32_t ToggleLUT(uint8_t rendererId, bool enabled);
QRW_RENDERER_API uint32_t GetPixelData(uint8_t rendererId, uint32_t x, uint32_t y, uint8_t* rgbaOut, uint8_t* yuvOut);
QRW_RENDERER_API uint32_t SetFalseColorMap(uint8_t rendererId, const FalseColorEntry* entries, uint32_t count);

/* Need no device. */
QRW_RENDERER_API bool FormatSupported(uint32_t pixelFormat);
/* Takes no rendererId, so unlike RenderPipeline it addresses no instance. Source and destination
   each bring a size of their own. */
QRW_RENDERER_API uint32_t RenderThumbnail(const uint8_t* src, FrameSize srcSize, uint8_t* dst, FrameSize dstSize,
                                          uint32_t pixelFormat, uint32_t colorSpace);

/* Device list and selection. */
QRW_RENDERER_API DevicePointerList GetCLDevices(void);
/* The list comes by value, so the caller's own copy still holds the old items pointer afterwards
   and must not be used again. */
QRW_RENDERER_API void FreeDevicePointerList(DevicePointerList list);
QRW_RENDERER_API uint32_t SelectDevice(uint64_t index);
/* Gives one library-owned record and no list, so there is nothing here to pass to
   FreeDevicePointerList. */
QRW_RENDERER_API const DeviceInfo* GetSelectedDevice(void);

/* Log. */
QRW_RENDERER_API void setLogCallbacks(qrw_log_callback8_fn utf8Callback, qrw_log_callback16_fn utf16Callback);
/* UTF-8 and UTF-16 entries have separate queues, each with its own size, pop and flag in
   setUseLogQueue. */
QRW_RENDERER_API uint64_t getUtf8LogQueueSize(void);
QRW_RENDERER_API uint64_t getUtf16LogQueueSize(void);
QRW_RENDERER_API bool popUtf8LogEntry(LogEntry8* out);
QRW_RENDERER_API bool popUtf16LogEntry(LogEntry16* out);
QRW_RENDERER_API void setUseLogQueue(bool useUtf8Queue, bool useUtf16Queue);
QRW_RENDERER_API bool waitForAnyLogEntry(int64_t timeoutMs);
/* Memory must return to the heap it came from. On Windows a DLL can have a heap of its own, so
   calling free or delete[] on the library's text in the caller may corrupt memory. */
QRW_RENDERER_API void deleteCharArray(void* text);
QRW_RENDERER_API void deleteWCharArray(void* text);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* In C the compiler picks the enum width, and an option such as GCC's -fshort-enums shrinks it;
   the build then stops here. The i32 and u8 enums need no such check, as the records carry their
   values in fixed-width fields. */
QRW_STATIC_ASSERT(sizeof(qrw_rocl_result_e) == 4, "qrw_rocl_result_e is a u32");
QRW_STATIC_ASSERT(sizeof(qrw_rocl_pixfmt_e) == 4, "qrw_rocl_pixfmt_e is a u32");
QRW_STATIC_ASSERT(sizeof(qrw_rocl_colorspace_e) == 4, "qrw_rocl_colorspace_e is a u32");

/* Size and offsets are both checked, because swapping width and height would leave sizeof at 8 and
   show only in the offsets. */
QRW_STATIC_ASSERT(sizeof(FrameSize) == 8, "FrameSize layout");
QRW_STATIC_ASSERT(offsetof(FrameSize, width) == 0, "FrameSize layout");
QRW_STATIC_ASSERT(offsetof(FrameSize, height) == 4, "FrameSize layout");

/* Ten pointers of 8 bytes; a 32-bit build would give 40 and stop here. */
QRW_STATIC_ASSERT(sizeof(DstPointers) == 80, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, img_rgba) == 0, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, img_false_color) == 8, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, wf_luma) == 16, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, wf_rgb) == 24, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, wf_rgb_parade) == 32, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, wf_rgb_blacks) == 40, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, wf_yuv_parade) == 48, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, sc_vector) == 56, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, sc_chroma) == 64, "DstPointers layout");
QRW_STATIC_ASSERT(offsetof(DstPointers, sc_diamond) == 72, "DstPointers layout");

/* Flag and padding take 4 bytes and the four integers 16. The alignment is 4, so no tail padding
   follows. */
QRW_STATIC_ASSERT(sizeof(MaskParams) == 20, "MaskParams layout");
QRW_STATIC_ASSERT(offsetof(MaskParams, active) == 0, "MaskParams layout");
QRW_STATIC_ASSERT(offsetof(MaskParams, left) == 4, "MaskParams layout");
QRW_STATIC_ASSERT(offsetof(MaskParams, top) == 8, "MaskParams layout");
QRW_STATIC_ASSERT(offsetof(MaskParams, width) == 12, "MaskParams layout");
QRW_STATIC_ASSERT(offsetof(MaskParams, height) == 16, "MaskParams layout");

QRW_STATIC_ASSERT(sizeof(Rgba8) == 4, "Rgba8 layout");
QRW_STATIC_ASSERT(offsetof(Rgba8, red) == 0, "Rgba8 layout");
QRW_STATIC_ASSERT(offsetof(Rgba8, green) == 1, "Rgba8 layout");
QRW_STATIC_ASSERT(offsetof(Rgba8, blue) == 2, "Rgba8 layout");
QRW_STATIC_ASSERT(offsetof(Rgba8, alpha) == 3, "Rgba8 layout");

QRW_STATIC_ASSERT(sizeof(PeakingParams) == 20, "PeakingParams layout");
QRW_STATIC_ASSERT(offsetof(PeakingParams, enabled) == 0, "PeakingParams layout");
QRW_STATIC_ASSERT(offsetof(PeakingParams, edgeDetectionMethod) == 4, "PeakingParams layout");
QRW_STATIC_ASSERT(offsetof(PeakingParams, color) == 8, "PeakingParams layout");
QRW_STATIC_ASSERT(offsetof(PeakingParams, threshold) == 12, "PeakingParams layout");
QRW_STATIC_ASSERT(offsetof(PeakingParams, gain) == 16, "PeakingParams layout");

QRW_STATIC_ASSERT(sizeof(ZebraParams) == 8, "ZebraParams layout");
QRW_STATIC_ASSERT(offsetof(ZebraParams, enabled) == 0, "ZebraParams layout");
QRW_STATIC_ASSERT(offsetof(ZebraParams, threshold) == 4, "ZebraParams layout");

QRW_STATIC_ASSERT(sizeof(FalseColorEntry) == 8, "FalseColorEntry layout");
QRW_STATIC_ASSERT(offsetof(FalseColorEntry, value) == 0, "FalseColorEntry layout");
QRW_STATIC_ASSERT(offsetof(FalseColorEntry, color) == 4, "FalseColorEntry layout");

/* The sum is 48 for the pointers, 8 for two u32, 48 for six u64, 4 for maxSamplers, 4 of padding,
   32 for ratios, 8 for score and index and 32 for references. 184 is a multiple of 8, so no tail
   padding is added. */
QRW_STATIC_ASSERT(sizeof(DeviceInfo) == 184, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, platformVendor) == 0, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, platformName) == 8, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, platformVersion) == 16, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, deviceVendor) == 24, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, deviceName) == 32, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, deviceVersion) == 40, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, computeUnits) == 48, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, clockFrequency) == 52, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, globalMemSize) == 56, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, maxMemAllocSize) == 64, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, localMemSize) == 72, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, maxWorkGroupSize) == 80, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, maxImg2DWidth) == 88, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, maxImg2DHeight) == 96, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, maxSamplers) == 104, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, ratios) == 112, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, score) == 144, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, index) == 148, "DeviceInfo layout");
QRW_STATIC_ASSERT(offsetof(DeviceInfo, references) == 152, "DeviceInfo layout");

/* GetCLDevices returns this record by value. The x64 convention of Windows passes 16 bytes back
   through a hidden pointer, that of Linux in two registers, so a hand-written binding needs the
   exact size and field types. */
QRW_STATIC_ASSERT(sizeof(DevicePointerList) == 16, "DevicePointerList layout");
QRW_STATIC_ASSERT(offsetof(DevicePointerList, items) == 0, "DevicePointerList layout");
QRW_STATIC_ASSERT(offsetof(DevicePointerList, count) == 8, "DevicePointerList layout");

QRW_STATIC_ASSERT(sizeof(LogEntry8) == 24, "LogEntry8 layout");
QRW_STATIC_ASSERT(offsetof(LogEntry8, level) == 0, "LogEntry8 layout");
QRW_STATIC_ASSERT(offsetof(LogEntry8, text) == 8, "LogEntry8 layout");
QRW_STATIC_ASSERT(offsetof(LogEntry8, length) == 16, "LogEntry8 layout");
/* Same layout as LogEntry8; only the element type of text, and with it the unit of length,
   differs. */
QRW_STATIC_ASSERT(sizeof(LogEntry16) == 24, "LogEntry16 layout");
QRW_STATIC_ASSERT(offsetof(LogEntry16, level) == 0, "LogEntry16 layout");
QRW_STATIC_ASSERT(offsetof(LogEntry16, text) == 8, "LogEntry16 layout");
QRW_STATIC_ASSERT(offsetof(LogEntry16, length) == 16, "LogEntry16 layout");

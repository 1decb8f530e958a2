/*
 * Our own C declarations of the NDI runtime's records, enums and the fifteen
 * functions Quarvo binds. The layouts are those of the runtime's x86-64 ABI;
 * the static assertions below pin every size and offset the application
 * relies on. Plain C11 so both the application's binding and the generated
 * runtime can include it; nothing of either lives here.
 */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Both handles are plain void pointers, so the compiler accepts a finder where a receiver is
   expected; callers have to keep the two apart themselves. */
typedef void* NDIlib_find_instance_t;
typedef void* NDIlib_recv_instance_t;

/* The max entry is no frame type: it makes the enum need 32 bits, so a compiler that packs small
   enums can't shrink it. The values jump from 4 to 100, so they don't suit a table index. */
typedef enum NDIlib_frame_type_e {
    NDIlib_frame_type_none = 0,
    NDIlib_frame_type_video = 1,
    NDIlib_frame_type_audio = 2,
    NDIlib_frame_type_metadata = 3,
    NDIlib_frame_type_error = 4,
    NDIlib_frame_type_status_change = 100,
    NDIlib_frame_type_max = 0x7fffffff
} NDIlib_frame_type_e;

/* Four ASCII letters, the first in the lowest byte. */
#define NDILIB_FOURCC_CODE(a, b, c, d)                                                                                 \
    ((int)((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16)                     \
           | ((uint32_t)(uint8_t)(d) << 24)))

typedef enum NDIlib_FourCC_video_type_e {
    /* Worked through: 'U' is 0x55, 'Y' is 0x59 and 'V' is 0x56, so the code is 0x59565955, and in
       little-endian memory its bytes read U, Y, V, Y. The macro shifts unsigned values and casts
       only the result to int, the type C11 requires an enum constant to fit. */
    NDIlib_FourCC_video_type_UYVY = NDILIB_FOURCC_CODE('U', 'Y', 'V', 'Y'),
    NDIlib_FourCC_video_type_UYVA = NDILIB_FOURCC_CODE('U', 'Y', 'V', 'A'),
    NDIlib_FourCC_video_type_P216 = NDILIB_FOURCC_CODE('P', '2', '1', '6'),
    NDIlib_FourCC_video_type_PA16 = NDILIB_FOURCC_CODE('P', 'A', '1', '6'),
    NDIlib_FourCC_video_type_YV12 = NDILIB_FOURCC_CODE('Y', 'V', '1', '2'),
    NDIlib_FourCC_video_type_I420 = NDILIB_FOURCC_CODE('I', '4', '2', '0'),
    NDIlib_FourCC_video_type_NV12 = NDILIB_FOURCC_CODE('N', 'V', '1', '2'),
    NDIlib_FourCC_video_type_BGRA = NDILIB_FOURCC_CODE('B', 'G', 'R', 'A'),
    NDIlib_FourCC_video_type_BGRX = NDILIB_FOURCC_CODE('B', 'G', 'R', 'X'),
    NDIlib_FourCC_video_type_RGBA = NDILIB_FOURCC_CODE('R', 'G', 'B', 'A'),
    NDIlib_FourCC_video_type_RGBX = NDILIB_FOURCC_CODE('R', 'G', 'B', 'X'),
    NDIlib_FourCC_video_type_max = 0x7fffffff,

    /* The second spelling the runtime publishes for the same codes. */
    NDIlib_FourCC_type_UYVY = NDIlib_FourCC_video_type_UYVY,
    /* These names share their values with the first set, so a switch with both spellings of one
       code as cases doesn't compile. */
    NDIlib_FourCC_type_UYVA = NDIlib_FourCC_video_type_UYVA,
    NDIlib_FourCC_type_P216 = NDIlib_FourCC_video_type_P216,
    NDIlib_FourCC_type_PA16 = NDIlib_FourCC_video_type_PA16,
    NDIlib_FourCC_type_YV12 = NDIlib_FourCC_video_type_YV12,
    NDIlib_FourCC_type_I420 = NDIlib_FourCC_video_type_I420,
    NDIlib_FourCC_type_NV12 = NDIlib_FourCC_video_type_NV12,
    NDIlib_FourCC_type_BGRA = NDIlib_FourCC_video_type_BGRA,
    NDIlib_FourCC_type_BGRX = NDIlib_FourCC_video_type_BGRX,
    NDIlib_FourCC_type_RGBA = NDIlib_FourCC_video_type_RGBA,
    NDIlib_FourCC_type_RGBX = NDIlib_FourCC_video_type_RGBX
} NDIlib_FourCC_video_type_e;

typedef enum NDIlib_recv_color_format_e {
    /* UYVY for frames without alpha, BGRA for frames with alpha. */
    NDIlib_recv_color_format_UYVY_BGRA = 1,
    NDIlib_recv_color_format_max = 0x7fffffff
} NDIlib_recv_color_format_e;

typedef enum NDIlib_recv_bandwidth_e {
    NDIlib_recv_bandwidth_highest = 100,
    NDIlib_recv_bandwidth_max = 0x7fffffff
} NDIlib_recv_bandwidth_e;

typedef enum NDIlib_frame_format_type_e {
    NDIlib_frame_format_type_progressive = 1,
    NDIlib_frame_format_type_max = 0x7fffffff
} NDIlib_frame_format_type_e;

/* The one-byte bool is followed by seven bytes of padding, which puts the first pointer at offset
   8. Field order is part of the binary contract here and in the records below, so a field can't be
   moved or inserted. */
typedef struct NDIlib_find_create_t {
    bool show_local_sources;
    const char* p_groups;
    const char* p_extra_ips;
} NDIlib_find_create_t;

typedef struct NDIlib_source_t {
    const char* p_ndi_name;    /* UTF-8, may be null */
    const char* p_url_address; /* UTF-8, may be null */
} NDIlib_source_t;

/* The source is embedded, not pointed to, and takes bytes 0 to 15. The two enums follow at 16 and
   20, the bool at 24, and seven bytes of padding bring the name pointer to 32, for 40 bytes in
   all. */
typedef struct NDIlib_recv_create_v3_t {
    NDIlib_source_t source_to_connect_to;
    NDIlib_recv_color_format_e color_format;
    NDIlib_recv_bandwidth_e bandwidth;
    bool allow_video_fields;
    const char* p_ndi_recv_name;
} NDIlib_recv_create_v3_t;

/* Seven four-byte fields fill bytes 0 to 27, and four bytes of padding align the timecode at 32.
   The union at 48 is padded in the same way before the metadata pointer at 56. */
typedef struct NDIlib_video_frame_v2_t {
    int xres;
    int yres;
    NDIlib_FourCC_video_type_e FourCC;
    /* The rate is the fraction N / D, which keeps broadcast rates exact: 30000 / 1001 is about
       29.97 frames a second. Check the denominator for zero before dividing. */
    int frame_rate_N;
    int frame_rate_D;
    float picture_aspect_ratio;
    NDIlib_frame_format_type_e frame_format_type;
    int64_t timecode; /* 100 ns units */
    uint8_t* p_data;
    /* Both names read the same four bytes. For the uncompressed layouts listed above they hold the
       distance between rows, which may exceed the visible width: a 1920-pixel UYVY row has 3840
       bytes of pixels, but the next row starts one stride later. */
    union {
        int line_stride_in_bytes;
        int data_size_in_bytes;
    };
    const char* p_metadata;
    int64_t timestamp; /* 100 ns units */
} NDIlib_video_frame_v2_t;

typedef struct NDIlib_metadata_frame_t {
    /* For the text "abc" the length is 4, so a string built from pointer and length has to drop
       the last byte. */
    int length; /* bytes of p_data, the terminating zero included */
    int64_t timecode;
    char* p_data;
} NDIlib_metadata_frame_t;

/* Audio is never asked for; the capture call takes null for it. */
typedef struct NDIlib_audio_frame_v3_t NDIlib_audio_frame_v3_t;

const void* NDIlib_v5_load(void);
bool NDIlib_is_supported_CPU(void);
/* False means the runtime didn't start, so no finder or receiver should be created. NDIlib_destroy
   is the matching call, made after those instances are destroyed. */
bool NDIlib_initialize(void);
const char* NDIlib_version(void);
void NDIlib_destroy(void);

NDIlib_find_instance_t NDIlib_find_create2(const NDIlib_find_create_t* p_create_settings);
void NDIlib_find_destroy(NDIlib_find_instance_t p_instance);
/* Blocks for up to the timeout. False means the list of sources didn't change in that time, not
   that it is empty. */
bool NDIlib_find_wait_for_sources(NDIlib_find_instance_t p_instance, uint32_t timeout_in_ms);
/* Returns the first of as many records as it writes to p_no_sources. The array belongs to the
   finder and lasts until the next such call or the finder's destruction, so copy any names that
   are kept longer. */
const NDIlib_source_t* NDIlib_find_get_current_sources(NDIlib_find_instance_t p_instance, uint32_t* p_no_sources);

NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t* p_create_settings);
void NDIlib_recv_destroy(NDIlib_recv_instance_t p_instance);
void NDIlib_recv_connect(NDIlib_recv_instance_t p_instance, const NDIlib_source_t* p_src);
/* Answers an NDIlib_frame_type_e value; callers decode it and refuse unknown ones. */
uint32_t NDIlib_recv_capture_v3(NDIlib_recv_instance_t p_instance, NDIlib_video_frame_v2_t* p_video_data,
                                NDIlib_audio_frame_v3_t* p_audio_data, NDIlib_metadata_frame_t* p_metadata,
                                uint32_t timeout_in_ms);
/* Needs the receiver that captured the frame, so free each frame before destroying that receiver.
   The pixels behind p_data must not be read afterwards. */
void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t p_instance, const NDIlib_video_frame_v2_t* p_video_data);
void NDIlib_recv_free_metadata(NDIlib_recv_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata);

#ifdef __cplusplus
} /* extern "C" */
/* C++ and C11 spell the compile-time check differently; the macro lets one list of assertions
   serve both. */
#define NDILIB_ABI_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define NDILIB_ABI_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* The enums sit inside records passed by pointer, so another width would shift the fields after
   them. */
NDILIB_ABI_ASSERT(sizeof(NDIlib_frame_type_e) == 4, "frame type is 32 bits");
NDILIB_ABI_ASSERT(sizeof(NDIlib_FourCC_video_type_e) == 4, "FourCC is 32 bits");
NDILIB_ABI_ASSERT(sizeof(bool) == 1, "bool fields are one byte");

/* This size assumes eight-byte pointers: with four-byte ones the record would take 12 bytes, and a
   32-bit build stops here instead of misreading memory. */
NDILIB_ABI_ASSERT(sizeof(NDIlib_find_create_t) == 24, "NDIlib_find_create_t size");
NDILIB_ABI_ASSERT(offsetof(NDIlib_find_create_t, show_local_sources) == 0, "show_local_sources");
NDILIB_ABI_ASSERT(offsetof(NDIlib_find_create_t, p_groups) == 8, "p_groups");
NDILIB_ABI_ASSERT(offsetof(NDIlib_find_create_t, p_extra_ips) == 16, "p_extra_ips");

NDILIB_ABI_ASSERT(sizeof(NDIlib_source_t) == 16, "NDIlib_source_t size");
NDILIB_ABI_ASSERT(offsetof(NDIlib_source_t, p_ndi_name) == 0, "p_ndi_name");
NDILIB_ABI_ASSERT(offsetof(NDIlib_source_t, p_url_address) == 8, "p_url_address");

NDILIB_ABI_ASSERT(sizeof(NDIlib_recv_create_v3_t) == 40, "NDIlib_recv_create_v3_t size");
NDILIB_ABI_ASSERT(offsetof(NDIlib_recv_create_v3_t, source_to_connect_to) == 0, "source");
NDILIB_ABI_ASSERT(offsetof(NDIlib_recv_create_v3_t, color_format) == 16, "color_format");
NDILIB_ABI_ASSERT(offsetof(NDIlib_recv_create_v3_t, bandwidth) == 20, "bandwidth");
NDILIB_ABI_ASSERT(offsetof(NDIlib_recv_create_v3_t, allow_video_fields) == 24, "allow_video_fields");
NDILIB_ABI_ASSERT(offsetof(NDIlib_recv_create_v3_t, p_ndi_recv_name) == 32, "p_ndi_recv_name");

NDILIB_ABI_ASSERT(sizeof(NDIlib_video_frame_v2_t) == 72, "NDIlib_video_frame_v2_t size");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, xres) == 0, "xres");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, yres) == 4, "yres");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, FourCC) == 8, "FourCC");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, frame_rate_N) == 12, "frame_rate_N");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, frame_rate_D) == 16, "frame_rate_D");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, picture_aspect_ratio) == 20, "aspect");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, frame_format_type) == 24, "frame_format_type");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, timecode) == 32, "timecode");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, p_data) == 40, "p_data");
/* Covers data_size_in_bytes too, since union members start at the same offset. */
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, line_stride_in_bytes) == 48, "line stride");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, p_metadata) == 56, "p_metadata");
NDILIB_ABI_ASSERT(offsetof(NDIlib_video_frame_v2_t, timestamp) == 64, "timestamp");

/* The four-byte length is padded to 8 for the timecode, and the pointer at 16 ends the record at
   24. */
NDILIB_ABI_ASSERT(sizeof(NDIlib_metadata_frame_t) == 24, "NDIlib_metadata_frame_t size");
NDILIB_ABI_ASSERT(offsetof(NDIlib_metadata_frame_t, length) == 0, "length");
NDILIB_ABI_ASSERT(offsetof(NDIlib_metadata_frame_t, timecode) == 8, "metadata timecode");
NDILIB_ABI_ASSERT(offsetof(NDIlib_metadata_frame_t, p_data) == 16, "metadata p_data");

#undef NDILIB_ABI_ASSERT

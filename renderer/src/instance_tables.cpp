/*
 * Replaces an instance's LUT and false-colour tables on the device and reads single pixels back
 * from its last converted frame. Both uploads follow one path: take the table's lock, remake the
 * buffer only when there is none or the size changed, then write the data with a blocking call on
 * m_queueKernels. The pixel read takes the frame lock instead, and a busy flag turns away
 * overlapping reads before they wait for it.
 */
#include "renderer_instance.h"

#include "log_messages.h"
#include "render_pipeline.h"

#include <mutex>

namespace qrw::renderer {

namespace {

// Makes `buffer` anew for `bytes` (none when that fails: 0 bytes, or more
// than the device allocates, for instance).
void remake(cl::Buffer& buffer, const RendererInstance& in, const cl::Context& context, uint64_t bytes)
{
    // The old buffer is dropped before anything can fail, so a null handle afterwards tells the
    // caller that no new one was made.
    buffer = cl::Buffer();
    if (!in.fitsAllocation(bytes)) {
        return;
    }
    cl_int err = CL_SUCCESS;
    cl::Buffer made(context, CL_MEM_READ_ONLY, static_cast<size_t>(bytes), nullptr, &err);
    if (err == CL_SUCCESS) {
        buffer = std::move(made);
    }
}

// The largest LUT edge whose byte count fits 64 bits (size^3 * 12).
constexpr uint32_t largestLutSize = 1'000'000;

} // namespace

uint32_t RendererInstance::updateLut(const float* lut, uint32_t size)
{
    RendererInstance& in = *this;
    std::lock_guard lock(in.m_lutLock);
    // Must come before the multiplication: at the limit the byte count is 1.2e19, still under the
    // 1.8e19 that 64 bits hold.
    if (size > largestLutSize) {
        return qrw_rocl_res_cl_error;
    }
    // Three floats per lattice point: size 33 gives 35937 points and 431244 bytes. The first
    // factor is 64-bit so that the whole product is.
    const uint64_t bytes = uint64_t{size} * size * size * 3 * sizeof(float);
    if (in.m_lut() == nullptr || size != in.m_lutSize) {
        remake(in.m_lut, in, in.m_context, bytes);
        // The recorded size is 0 whenever there is no buffer, so it never describes a table that
        // could not be allocated.
        in.m_lutSize = in.m_lut() != nullptr ? size : 0;
    }
    if (in.m_lut() == nullptr || lut == nullptr) {
        return qrw_rocl_res_cl_error;
    }
    // The write blocks, so the caller may free or change its array once this returns.
    const cl_int err = in.m_queueKernels.enqueueWriteBuffer(in.m_lut, CL_TRUE, 0, static_cast<size_t>(bytes), lut);
    return err == CL_SUCCESS ? qrw_rocl_res_ok : qrw_rocl_res_cl_error;
}

uint32_t RendererInstance::setFalseColorMap(const FalseColorEntry* entries, uint32_t count)
{
    RendererInstance& in = *this;
    std::lock_guard lock(in.m_falseColorLock);
    if (entries == nullptr && count != 0) {
        // Nothing to copy from: the table in force stays as it was.
        return qrw_rocl_res_invalid_parameters;
    }
    const uint64_t bytes = uint64_t{count} * sizeof(FalseColorEntry);
    // The host copy is replaced before the device buffer, and it stays replaced when a later step
    // fails. Null entries get here only with a count of 0, which empties it.
    in.m_falseColorHost.assign(entries, entries + count);
    if (in.m_falseColorMap() == nullptr || count != in.m_falseColorCount) {
        remake(in.m_falseColorMap, in, in.m_context, bytes);
        in.m_falseColorCount = in.m_falseColorMap() != nullptr ? count : 0;
    }
    if (in.m_falseColorMap() == nullptr) {
        return qrw_rocl_res_cl_error;
    }
    const cl_int err = in.m_queueKernels.enqueueWriteBuffer(in.m_falseColorMap, CL_TRUE, 0, static_cast<size_t>(bytes),
                                                            in.m_falseColorHost.data());
    return err == CL_SUCCESS ? qrw_rocl_res_ok : qrw_rocl_res_cl_error;
}

uint32_t RendererInstance::pixelData(uint32_t x, uint32_t y, uint8_t* rgbaOut, uint8_t* yuvOut)
{
    RendererInstance& in = *this;
    // The exchange sets the flag and tests it in one step. The losing call answers ok at once and
    // leaves both outputs untouched.
    if (in.m_pixelReadBusy.exchange(true)) {
        return qrw_rocl_res_ok; // another read of this instance is running
    }
    uint32_t result = qrw_rocl_res_ok;
    {
        std::lock_guard frame(in.m_frameLock);
        // Checked under the frame lock, so the size and the buffers belong to the same frame. A
        // width or height of 0 refuses every coordinate.
        if (x >= in.m_width || y >= in.m_height) {
            result = qrw_rocl_res_invalid_coordinates;
        } else if (in.m_rgba() == nullptr || in.m_yuv() == nullptr) {
            result = qrw_rocl_res_no_frame;
        } else {
            // Pixels lie row by row: width 1920, x 5, y 2 give index 3845, so YUV starts at byte
            // 11535 and RGBA at 15380.
            const uint64_t index = uint64_t{in.m_width} * y + x;
            if (yuvOut != nullptr) {
                const cl_int err = in.readPixel(in.m_yuv, index * 3, 3, yuvOut);
                if (err != CL_SUCCESS) {
                    logWarningMessage(formatWithCodeAndName("Failed to read from YUV Buffer: [{}] {}", err,
                                                            executionStatusName(err)));
                    result = qrw_rocl_res_no_frame;
                }
            }
            // Skipped after a failed YUV read. The RGBA read depends on convertIntoRgba succeeding
            // first, and an error from either is logged and answered alike.
            if (result == qrw_rocl_res_ok && rgbaOut != nullptr) {
                cl_int err = in.convertIntoRgba();
                if (err == CL_SUCCESS) {
                    err = in.readPixel(in.m_rgba, index * 4, 4, rgbaOut);
                }
                if (err != CL_SUCCESS) {
                    logWarningMessage(formatWithCodeAndName("Failed to read from RGBA Buffer: [{}] {}", err,
                                                            executionStatusName(err)));
                    result = qrw_rocl_res_no_frame;
                }
            }
        }
        in.m_pixelReadBusy.store(false);
    }
    return result;
}

} // namespace qrw::renderer

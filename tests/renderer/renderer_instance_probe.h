/*
 * Gives tests direct, writable access to the state of a RendererInstance. One call to probe binds
 * references to the instance's own fields, so a read shows the value of that moment and a write
 * changes the instance itself. Because the references point into the instance and not into the
 * probe, a temporary probe inside an expression is enough. The probe takes none of the mutexes it
 * exposes and does not keep the instance alive, so both are up to the test.
 */
#pragma once

// The tests' view of a renderer instance's fields: references to every one,
// so a test can inject render commands, pretend to be another device and
// look at the buffers a render left.

#include "renderer_instance.h"

namespace qrw::renderer {

// Holds nothing but references, so a probe can be copied but not reassigned to another instance,
// and it must not outlive the one it was made from.
struct RendererInstanceProbe {
    // Has to stay the first member: members are initialised in declaration order, and the
    // initialisers below all read it.
    RendererInstance& in;
    cl::Device& m_device = in.m_device;
    cl::Context& m_context = in.m_context;
    cl::CommandQueue& m_queueKernels = in.m_queueKernels;
    cl::CommandQueue& m_queueTransfer = in.m_queueTransfer;
    std::unique_ptr<RenderCommands>& m_commands = in.m_commands;
    cl_device_type& m_deviceType = in.m_deviceType;
    HostBus& m_hostBus = in.m_hostBus;
    bool& m_leanCommands = in.m_leanCommands;
    size_t& m_baseAlignment = in.m_baseAlignment;
    uint64_t& m_maxAllocBytes = in.m_maxAllocBytes;
    uint64_t& m_keptFramePixels = in.m_keptFramePixels;
    uint32_t& m_lutSize = in.m_lutSize;
    cl::Buffer& m_lut = in.m_lut;
    std::atomic<bool>& m_lutEnabled = in.m_lutEnabled;
    std::atomic<float>& m_lutIntensity = in.m_lutIntensity;
    std::mutex& m_lutLock = in.m_lutLock;
    std::vector<FalseColorEntry>& m_falseColorHost = in.m_falseColorHost;
    uint32_t& m_falseColorCount = in.m_falseColorCount;
    cl::Buffer& m_falseColorMap = in.m_falseColorMap;
    std::mutex& m_falseColorLock = in.m_falseColorLock;
    uint32_t& m_width = in.m_width;
    uint32_t& m_height = in.m_height;
    uint32_t& m_pixelFormat = in.m_pixelFormat;
    bool& m_rgbaBehind = in.m_rgbaBehind;
    uint32_t& m_convertedSpace = in.m_convertedSpace;
    cl::Buffer& m_source = in.m_source;
    cl::Buffer& m_rgba = in.m_rgba;
    cl::Buffer& m_yuv = in.m_yuv;
    cl::Buffer& m_wfAccA = in.m_wfAccA;
    cl::Buffer& m_wfAccB = in.m_wfAccB;
    cl::Buffer& m_uvAcc = in.m_uvAcc;
    cl::Buffer& m_xyzAcc = in.m_xyzAcc;
    cl::Buffer& m_diamondAcc = in.m_diamondAcc;
    cl::Buffer& m_composite = in.m_composite;
    cl::Buffer& m_wfLuma = in.m_wfLuma;
    cl::Buffer& m_wfRgb = in.m_wfRgb;
    cl::Buffer& m_wfRgbParade = in.m_wfRgbParade;
    cl::Buffer& m_wfRgbBlacks = in.m_wfRgbBlacks;
    cl::Buffer& m_wfYuvParade = in.m_wfYuvParade;
    cl::Buffer& m_scVector = in.m_scVector;
    cl::Buffer& m_scChroma = in.m_scChroma;
    cl::Buffer& m_scDiamond = in.m_scDiamond;
    cl::Buffer& m_falseColorImage = in.m_falseColorImage;
    StagingBuffer& m_stagingSource = in.m_stagingSource;
    std::array<StagingBuffer, kRenderImageCount>& m_stagingImages = in.m_stagingImages;
    bool& m_waveformGroupReported = in.m_waveformGroupReported;
    std::mutex& m_frameLock = in.m_frameLock;
    bool& m_programLoaded = in.m_programLoaded;
    KernelShape& m_kernelShape = in.m_kernelShape;
    cl::Program& m_program = in.m_program;
    std::array<KernelEntry, kernelCount>& m_kernels = in.m_kernels;
    std::array<size_t, 3>& m_maxGroupExtent = in.m_maxGroupExtent;
    std::atomic<bool>& m_pixelReadBusy = in.m_pixelReadBusy;
};

inline RendererInstanceProbe probe(RendererInstance& instance)
{
    // Aggregate initialisation: the braces bind the first member and the others fall back to their
    // default initialisers. Giving the struct a constructor of its own would end that.
    return {instance};
}

} // namespace qrw::renderer

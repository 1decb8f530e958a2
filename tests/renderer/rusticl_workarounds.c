// Preloaded into the test programs by scripts/rusticl.sh only: two answers of
// Mesa 22.3's rusticl made to keep what OpenCL promises, so that the renderer
// and the tests take their ordinary road there. Every other call is the
// driver's own.
// - CL_KERNEL_WORK_GROUP_SIZE: rusticl answers its SIMD width (32) for every
//   kernel, yet runs groups up to CL_DEVICE_MAX_WORK_GROUP_SIZE: the agreement
//   tests run the GPU shape's waveform kernel there in groups of 256, with
//   local histograms and barriers, and its counts are exact. Here a lower
//   answer becomes the device's limit.
// - clFinish: rusticl returns while a command of the queue still waits on an
//   event of another queue (a read-back after a kernel of the other queue
//   stays CL_SUBMITTED), and the caller frees the memory that the read then
//   writes. Here clFinish also waits for a marker of the queue, which waits
//   for every command before it.

#define _GNU_SOURCE
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <dlfcn.h>

typedef cl_int (*GetKernelWorkGroupInfo)(cl_kernel, cl_device_id, cl_kernel_work_group_info, size_t, void*, size_t*);
typedef cl_int (*Finish)(cl_command_queue);

static void* driverCall(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

CL_API_ENTRY cl_int CL_API_CALL clGetKernelWorkGroupInfo(cl_kernel kernel, cl_device_id device,
                                                         cl_kernel_work_group_info name, size_t size, void* value,
                                                         size_t* sizeReturned)
{
    static GetKernelWorkGroupInfo next;
    if (next == NULL && (next = (GetKernelWorkGroupInfo)driverCall("clGetKernelWorkGroupInfo")) == NULL) {
        return CL_INVALID_OPERATION;
    }
    const cl_int err = next(kernel, device, name, size, value, sizeReturned);
    if (err != CL_SUCCESS || name != CL_KERNEL_WORK_GROUP_SIZE || value == NULL || size < sizeof(size_t)) {
        return err;
    }
    size_t deviceLimit = 0;
    if (clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof deviceLimit, &deviceLimit, NULL) == CL_SUCCESS
        && deviceLimit > *(size_t*)value) {
        *(size_t*)value = deviceLimit;
    }
    return err;
}

CL_API_ENTRY cl_int CL_API_CALL clFinish(cl_command_queue queue)
{
    static Finish next;
    if (next == NULL && (next = (Finish)driverCall("clFinish")) == NULL) {
        return CL_INVALID_OPERATION;
    }
    const cl_int err = next(queue);
    if (err != CL_SUCCESS) {
        return err;
    }
    cl_event marker = NULL;
    cl_int markerErr = clEnqueueMarkerWithWaitList(queue, 0, NULL, &marker);
    if (markerErr == CL_SUCCESS) {
        markerErr = clFlush(queue);
    }
    if (markerErr == CL_SUCCESS) {
        markerErr = clWaitForEvents(1, &marker);
    }
    if (marker != NULL) {
        clReleaseEvent(marker);
    }
    return markerErr;
}

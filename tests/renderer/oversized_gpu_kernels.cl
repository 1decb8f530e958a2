// Two kernels above a GPU's budget, for the test of the check that refuses
// them (check_gpu_kernel_needs.cmake): private bins of the size of the CPU
// waveform counting's, and a local array above 16 KiB.

__kernel void private_bins(__global const uchar* codes, __global uint* counts, uint n) {
    ushort bins[8 * 1536];
    for (int b = 0; b < 8 * 1536; ++b) bins[b] = 0;
    for (uint i = 0; i < n; ++i) bins[codes[i] * 48 + i % 48]++;
    for (int b = 0; b < 8 * 1536; ++b) counts[b] += bins[b];
}

__kernel void local_bins(__global const uchar* codes, __global uint* counts, uint n) {
    __local uint bins[4200];
    for (uint b = get_local_id(0); b < 4200; b += get_local_size(0)) bins[b] = 0;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint i = get_local_id(0); i < n; i += get_local_size(0)) atomic_inc(&bins[codes[i] * 16 + i % 16]);
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint b = get_local_id(0); b < 4200; b += get_local_size(0)) atomic_add(&counts[b], bins[b]);
}

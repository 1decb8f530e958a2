#pragma once

// PoCL's CPU device starts one worker thread per processor of the machine,
// also when the process may only run on a few of them (taskset, a container's
// CPU set): every kernel then wakes more workers than can run, which sleep
// again on the pool's lock. Its POCL_MAX_PTHREAD_COUNT caps them; the
// renderer sets it to the processors the process may use before the first
// OpenCL call loads a driver. Other drivers ignore the variable.

#include <optional>

namespace qrw::renderer {

// The cap for `usable` processors out of the machine's `online`: none when
// every processor is usable, a count is unknown (0), or the user set the
// variable already.
std::optional<unsigned> deviceThreadLimit(unsigned usable, unsigned online, bool setByUser);

// Sets POCL_MAX_PTHREAD_COUNT from the process's CPU affinity when that is
// narrower than the machine and the variable is unset (Linux and Windows;
// elsewhere nothing).
void limitDeviceThreadsToAffinity();

} // namespace qrw::renderer

/*
 * Prints a single line to stderr and ends the process.
 */
#include "fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace qrw::ndi {

void fatalError(std::string_view function, std::string_view problem)
{
    // The precisions bound the reads, as a string_view need not end in a null.
    std::fprintf(stderr, "NDI runtime: %.*s: %.*s\n", static_cast<int>(function.size()), function.data(),
                 static_cast<int>(problem.size()), problem.data());
    std::fflush(stderr);
    std::abort();
}

} // namespace qrw::ndi

#pragma once

// Where the scope kernels count a value, for the application's graticules
// and the kernels' references: the kernels' own rule (pixel_rules.h).

#include "../kernels/pixel_rules.h"

namespace qrw {

using renderer::vectorscopeRow;
inline constexpr int kVectorscopeTopCode = QRW_VECTORSCOPE_TOP_CODE;

} // namespace qrw

#pragma once

namespace qrw {

// Asks an NDI receiving worker to disconnect and end; the one control
// message both receivers share.
struct EndCapture {};

} // namespace qrw

#pragma once

#include "app_root.h"

namespace qrw {

class NdiService;
class SourceOpener;

// The root view's source selector over the NDI service, choosing through the opener.
AppRoot::DialogFactory sourceSelectorFactory(NdiService& ndi, SourceOpener& opener);

} // namespace qrw

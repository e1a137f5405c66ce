#pragma once

#include "KivoraPlatform/Logging/LoggingCategory.h"

namespace kivora {

/// "com.veltrin.kivora.Navigation": back/forward navigation of the screens.
KIVORA_DECLARE_LOGGING_CATEGORY(lcNavigation)

} // namespace kivora

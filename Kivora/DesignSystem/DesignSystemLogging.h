#pragma once

#include "KivoraPlatform/Logging/LoggingCategory.h"

namespace kivora {

/// "com.veltrin.kivora.DesignSystem": themes, settings and speech of the shared views.
KIVORA_DECLARE_LOGGING_CATEGORY(lcDesignSystem)

} // namespace kivora

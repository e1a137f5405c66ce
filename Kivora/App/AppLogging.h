#pragma once

#include "KivoraPlatform/Logging/LoggingCategory.h"

namespace kivora {

/// "com.veltrin.kivora.App": the application object, its delegate and the status item.
KIVORA_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace kivora

#pragma once

#include "KivoraPlatform/Logging/LoggingCategory.h"

namespace kivora {

/// "com.veltrin.kivora.AppShell": software updates and the about page.
KIVORA_DECLARE_LOGGING_CATEGORY(lcAppShell)

} // namespace kivora

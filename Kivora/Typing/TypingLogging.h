#pragma once

#include "KivoraPlatform/Logging/LoggingCategory.h"

namespace kivora {

/// "com.veltrin.kivora.Typing": key capture and the keyboard input source.
KIVORA_DECLARE_LOGGING_CATEGORY(lcTyping)

} // namespace kivora

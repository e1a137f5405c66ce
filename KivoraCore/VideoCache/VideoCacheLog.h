#pragma once

#include "KivoraPlatform/Logging/LoggingCategory.h"

/// System-log lines of the video cache.
KIVORA_DECLARE_LOGGING_CATEGORY(lcVideoCache)

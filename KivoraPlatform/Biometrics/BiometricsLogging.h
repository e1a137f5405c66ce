/*
 * Shares the `lcBiometrics` log category among the fingerprint sources.
 */
#pragma once

#include "KivoraPlatform/Logging/LoggingCategory.h"

KIVORA_DECLARE_LOGGING_CATEGORY(lcBiometrics)

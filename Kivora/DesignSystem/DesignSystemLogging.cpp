/*
 * Defines the logging category that the design system's warnings go to.
 */
#include "Kivora/DesignSystem/DesignSystemLogging.h"

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcDesignSystem, "DesignSystem")

} // namespace kivora

/*
 * Defines the lcApp logging category which its header declares for sharing.
 */
#include "Kivora/App/AppLogging.h"

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcApp, "App")

} // namespace kivora

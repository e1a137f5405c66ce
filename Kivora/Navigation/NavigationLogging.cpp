/*
 * Defines the log category its header declares, once for the program.
 */
#include "Kivora/Navigation/NavigationLogging.h"

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcNavigation, "Navigation")

} // namespace kivora

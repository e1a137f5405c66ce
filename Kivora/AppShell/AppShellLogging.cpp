/*
 * Defines the logging category that the update code writes to.
 */
#include "Kivora/AppShell/AppShellLogging.h"

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcAppShell, "AppShell")

} // namespace kivora

/*
 * Defines the logging category that the keymap code warns through.
 */
#include "Kivora/Typing/TypingLogging.h"

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcTyping, "Typing")

} // namespace kivora

#pragma once

namespace kivora::Logging {

/// Turns debug messages off for every category, and the web engine's start-up report, so a
/// normal run writes only info, warnings and errors to stderr. Rules in QT_LOGGING_RULES or a QT_LOGGING_CONF file
/// take precedence, so "QT_LOGGING_RULES=com.veltrin.kivora.*.debug=true" brings them
/// back. Call first in main(), before any message is logged.
void configure();

} // namespace kivora::Logging

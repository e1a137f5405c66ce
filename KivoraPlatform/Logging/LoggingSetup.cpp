#include "KivoraPlatform/Logging/LoggingSetup.h"

#include <QLoggingCategory>

namespace kivora::Logging {

void configure()
{
    // Qt applies the rules given here before those of QT_LOGGING_CONF and QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

} // namespace kivora::Logging
